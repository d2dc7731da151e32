#include "inet/InetCurl.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <mutex>

#include "model/Text.h"

namespace vellum {
namespace {

// What libcurl reads from the network at once; larger blocks than its default keep a loopback
// transfer from being bound by the number of calls.
constexpr long kReceiveBuffer = 256 * 1024;
// Body bytes held before libcurl is asked to stop reading: a small buffer stays in the cache.
constexpr std::size_t kHoldAtMost = 256 * 1024;
// The longest body of an answer other than 200 that is read (and dropped) rather than cut off.
constexpr std::uint64_t kDrainLimit = 64 * 1024;

// The scheme a challenge starts with ("Basic realm=..." gives "basic").
std::string SchemeOf(std::string_view challenge)
{
    challenge = TrimView(challenge);
    return LowerText(challenge.substr(0, challenge.find(' ')));
}

void InitLibcurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

CurlPool::CurlPool(long perHost)
{
    InitLibcurl();
    multi_ = curl_multi_init();
    if (multi_ && perHost > 0)
        curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, perHost);
}

CurlPool::~CurlPool()
{
    if (multi_)
        curl_multi_cleanup(multi_);
}

bool CurlPool::Perform()
{
    int running = 0;
    const CURLMcode code = curl_multi_perform(multi_, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
        if (msg->msg != CURLMSG_DONE)
            continue;
        CurlRequest* owner = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &owner);
        if (owner)
            owner->Ended(msg->data.result);
    }
    return code == CURLM_OK;
}

CurlRequest::CurlRequest(CurlPool& pool) : pool_(pool), multi_(pool.Handle())
{
    InitLibcurl();
    easy_ = curl_easy_init();
    if (Valid())
        SetBaseOptions();
}

void CurlRequest::Ended(CURLcode result)
{
    finished_ = true;
    result_ = result;
}

void CurlRequest::SetBaseOptions()
{
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &CurlRequest::OnHeader);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlRequest::OnBody);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy_, CURLOPT_BUFFERSIZE, kReceiveBuffer);
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorBuffer_);
    curl_easy_setopt(easy_, CURLOPT_PRIVATE, this);  // how the pool finds whose transfer ended
}

void CurlRequest::Reuse()
{
    if (!Valid())
        return;
    if (added_)
        curl_multi_remove_handle(multi_, easy_);
    added_ = false;
    // The list of cookie files is cleared first: this libcurl's reset forgets it without
    // freeing it.
    curl_easy_setopt(easy_, CURLOPT_COOKIEFILE, static_cast<char*>(nullptr));
    // Connections, TLS sessions and the DNS cache stay; options, logins and headers go.
    curl_easy_reset(easy_);
    SetBaseOptions();
    http_ = true;
    replyCode_ = 0;
    replyLine_.clear();
    waiting_ = nullptr;
    ClearTransferState();
}

// What one transfer leaves behind: how it ended, its body's state and the bytes it staged.
void CurlRequest::ClearTransferState()
{
    finished_ = false;
    result_ = CURLE_OK;
    bodyStarted_ = false;
    stoppedAtStatus_ = false;
    paused_ = false;
    stopped_ = false;
    errorBuffer_[0] = '\0';
    staged_.clear();
    taken_ = 0;
}

CurlRequest::~CurlRequest()
{
    if (added_)
        curl_multi_remove_handle(multi_, easy_);
    if (easy_)
        curl_easy_cleanup(easy_);
}

// Keeps the server's last reply line; the challenges are read from libcurl's header store.
std::size_t CurlRequest::OnHeader(char* data, std::size_t, std::size_t size, void* self)
{
    auto& r = *static_cast<CurlRequest*>(self);
    std::string_view line = TrimView(std::string_view(data, size));
    if (!r.http_) {
        // FTP: every server response line.
        if (!line.empty()) {
            r.replyLine_ = std::string(line);
            r.replyCode_ = std::atol(r.replyLine_.c_str());
        }
    } else if (StartsWithText(line, "http/")) {
        r.replyLine_ = std::string(line);
        auto code = line.find(' ');
        r.replyCode_ = code == std::string_view::npos ? 0 : std::atol(r.replyLine_.c_str() + code + 1);
    }
    return size;
}

bool CurlRequest::OnlyBasicOffered(bool proxy) const
{
    const char* name = proxy ? "Proxy-Authenticate" : "WWW-Authenticate";
    const unsigned int origin = proxy ? (CURLH_HEADER | CURLH_CONNECT) : CURLH_HEADER;
    curl_header* header = nullptr;
    if (curl_easy_header(easy_, name, 0, origin, -1, &header) != CURLHE_OK)
        return false;
    // One challenge, and that one basic: several mean a choice that libcurl makes better.
    return header->amount == 1 && SchemeOf(header->value) == "basic";
}

std::optional<std::int64_t> CurlRequest::RetryAfterSeconds() const
{
    curl_header* header = nullptr;
    if (!http_ || curl_easy_header(easy_, "Retry-After", 0, CURLH_HEADER, -1, &header) != CURLHE_OK)
        return std::nullopt;
    const std::string value(TrimView(header->value));
    if (!value.empty() && std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        // Digits beyond what a 64-bit count holds are a wait of "very long": the caller caps it.
        return value.size() > 18 ? INT64_MAX : std::stoll(value);
    }
    // An HTTP date; libcurl reads the three date forms HTTP allows.
    const time_t when = curl_getdate(value.c_str(), nullptr);
    if (when == -1)
        return std::nullopt;
    const time_t now = time(nullptr);
    return when > now ? static_cast<std::int64_t>(when - now) : 0;
}

std::string CurlRequest::ErrorText() const
{
    if (!Failed() || stopped_)
        return {};
    return errorBuffer_[0] ? std::string(errorBuffer_) : std::string(curl_easy_strerror(result_));
}

std::size_t CurlRequest::OnBody(char* data, std::size_t, std::size_t size, void* self)
{
    auto& r = *static_cast<CurlRequest*>(self);
    if (!r.bodyStarted_) {
        r.bodyStarted_ = true;
        long status = 0;
        curl_easy_getinfo(r.easy_, CURLINFO_RESPONSE_CODE, &status);
        r.stoppedAtStatus_ = r.http_ && status != 200;
    }
    if (r.stoppedAtStatus_) {
        // Not the file: its status is all that is wanted. A short answer is read to its end and
        // dropped, so that the connection can carry the next request; a longer one is cut off
        // (returning less than was given ends the transfer).
        auto length = r.ContentLength();
        return length && *length <= kDrainLimit ? size : 0;
    }
    if (r.staged_.size() - r.taken_ >= kHoldAtMost) {
        r.paused_ = true;  // libcurl keeps these bytes and hands them over again on resume
        return CURL_WRITEFUNC_PAUSE;
    }
    r.staged_.insert(r.staged_.end(), data, data + size);
    return size;
}

template <class Done>
void CurlRequest::Run(Done done)
{
    while (!finished_ && !done()) {
        if (!pool_.Perform() && !finished_) {
            finished_ = true;
            result_ = CURLE_OUT_OF_MEMORY;
        }
        if (finished_ || done())
            break;
        curl_multi_poll(multi_, nullptr, 0, waiting_ ? 100 : 1000, nullptr);
        if (waiting_ && waiting_()) {
            stopped_ = true;
            finished_ = true;
            result_ = CURLE_ABORTED_BY_CALLBACK;
        }
    }
}

void CurlRequest::Start()
{
    Send();
    Continue();
}

void CurlRequest::Send()
{
    if (added_)
        curl_multi_remove_handle(multi_, easy_);
    ClearTransferState();
    added_ = curl_multi_add_handle(multi_, easy_) == CURLM_OK;
    if (!added_) {
        finished_ = true;
        result_ = CURLE_FAILED_INIT;
    }
}

void CurlRequest::Continue()
{
    Run([this] { return bodyStarted_ && !stoppedAtStatus_; });
}

long CurlRequest::Status() const
{
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    if (status == 0 && http_)
        curl_easy_getinfo(easy_, CURLINFO_HTTP_CONNECTCODE, &status);
    return status;
}

bool CurlRequest::ConnectFailed() const
{
    if (!Failed())
        return false;
    switch (result_) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_LOGIN_DENIED:
        return true;
    case CURLE_OPERATION_TIMEDOUT: {
        curl_off_t connected = 0;
        curl_easy_getinfo(easy_, CURLINFO_CONNECT_TIME_T, &connected);
        return connected == 0;
    }
    default:
        return false;
    }
}

std::optional<std::uint64_t> CurlRequest::ContentLength() const
{
    curl_off_t length = -1;
    curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length < 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(length);
}

std::optional<std::span<const char>> CurlRequest::Read(std::size_t size)
{
    if (staged_.size() - taken_ < size) {
        // Keep the unread rest at the front, so the buffer grows by no more than one delivery.
        staged_.erase(staged_.begin(), staged_.begin() + static_cast<std::ptrdiff_t>(taken_));
        taken_ = 0;
        if (paused_) {
            paused_ = false;
            curl_easy_pause(easy_, CURLPAUSE_CONT);
        }
        Run([&] { return staged_.size() >= size; });
    }
    std::size_t ready = staged_.size() - taken_;
    if (ready < size && Failed())
        return std::nullopt;
    std::span<const char> block(staged_.data() + taken_, std::min(size, ready));
    taken_ += block.size();
    return block;
}

}  // namespace vellum
