#pragma once
// One request on libcurl's easy interface, driven through a multi handle so that the transfer
// layer decides when the body is taken: Start runs the request until the final response's status
// is known (HTTP) or the file has been opened (FTP); Read then hands the body out in blocks.
// One CurlRequest can carry one request after another (Reuse): the multi handle (a CurlPool)
// keeps the connections, the easy handle the TLS sessions, so the next request to the same server
// goes out on the connection the last one left open. Several CurlRequests may share one pool:
// while one of them is run, the others that were sent (Send) receive their answers too, each into
// its own buffer.
#include <curl/curl.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vellum {

// A multi handle: the connections of the requests that share it, and the one place that runs
// them all and tells each request its end.
class CurlPool {
public:
    // At most `perHost` connections to one server at once; further requests wait for one (0: no
    // bound).
    explicit CurlPool(long perHost = 0);
    ~CurlPool();
    CurlPool(const CurlPool&) = delete;
    CurlPool& operator=(const CurlPool&) = delete;

    bool Valid() const { return multi_ != nullptr; }
    CURLM* Handle() const { return multi_; }
    // Runs every request of the pool as far as it can go without waiting, and tells those that
    // ended. False when libcurl failed as a whole.
    bool Perform();

private:
    CURLM* multi_ = nullptr;
};

class CurlRequest {
public:
    // The request's connections are kept in `pool`, which must outlive it.
    explicit CurlRequest(CurlPool& pool);
    ~CurlRequest();
    CurlRequest(const CurlRequest&) = delete;
    CurlRequest& operator=(const CurlRequest&) = delete;

    // False when libcurl had no handles to give.
    bool Valid() const { return easy_ && multi_; }
    // Whether the request is in the pool (sent, and not yet ended by Reuse).
    bool Sent() const { return added_; }
    // Ends the request (a connection it leaves in the middle of a body is closed, an idle one is
    // kept) and sets every option back to its start value, for the next request.
    void Reuse();
    CURL* Handle() const { return easy_; }

    // For HTTP, the body of a final response other than 200 is never taken: the request stops
    // as soon as that status is known. For FTP, every server response is the last reply.
    void SetHttp(bool http) { http_ = http; }

    // Called about ten times a second while the request waits on the network (a server that is
    // slow to answer, or to send the next bytes), so that the caller can keep its window alive and
    // look at its Cancel button. True ends the request at once: it then counts as failed
    // (Stopped()).
    void SetWaiting(std::function<bool()> waiting) { waiting_ = std::move(waiting); }
    // The waiting callback ended the request.
    bool Stopped() const { return stopped_; }

    // Sends the request (again, after an earlier Start) and runs it until the first bytes of the
    // body have come or it has ended. The body of an HTTP answer other than 200 is not kept.
    void Start();
    // Sends the request and returns at once: its answer comes in while the pool's other requests
    // are run. Continue then runs it to where Start would have.
    void Send();
    void Continue();

    // The final response's status code, 0 when there is none. A proxy that refuses to open a
    // tunnel counts as the response (HTTP 407).
    long Status() const;
    // The request ended by a failure: no connection, a broken or refused response, ...
    // (not by the stop at a status other than 200).
    bool Failed() const { return finished_ && result_ != CURLE_OK && !stoppedAtStatus_; }
    // It failed before a connection to the server (or proxy) stood, or the FTP login was refused.
    bool ConnectFailed() const;
    // The Content-Length of the response or the size of the FTP file; nullopt when unknown.
    std::optional<std::uint64_t> ContentLength() const;
    // Whether the last response's challenge (WWW-Authenticate, or Proxy-Authenticate of a proxy
    // or its tunnel) offers basic authentication and nothing else.
    bool OnlyBasicOffered(bool proxy) const;

    // The libcurl code of the last step (0: it succeeded, it stopped at a status other than 200,
    // or the waiting callback ended it) and libcurl's text about it (empty when it gave none).
    long Error() const { return Failed() && !stopped_ ? result_ : CURLE_OK; }
    std::string ErrorText() const;
    // The server's last reply (HTTP status line, or FTP response line) and its code.
    long ReplyCode() const { return replyCode_; }
    const std::string& ReplyLine() const { return replyLine_; }
    // The seconds from now the last HTTP response asks the client to wait (its Retry-After, in
    // seconds or as a date; a date already past gives 0); nullopt without a readable one.
    std::optional<std::int64_t> RetryAfterSeconds() const;

    // The next `size` bytes of the body; fewer only at its end, so that the call after the last
    // byte gives 0 bytes. nullopt when the body broke off. Valid until the next call.
    std::optional<std::span<const char>> Read(std::size_t size);

private:
    static std::size_t OnHeader(char* data, std::size_t, std::size_t size, void* self);
    static std::size_t OnBody(char* data, std::size_t, std::size_t size, void* self);
    template <class Done>
    void Run(Done done);
    void SetBaseOptions();
    void ClearTransferState();
    friend class CurlPool;
    void Ended(CURLcode result);

    bool http_ = true;
    CurlPool& pool_;
    CURL* easy_ = nullptr;
    CURLM* multi_ = nullptr;  // the pool's
    bool added_ = false;
    bool finished_ = false;
    CURLcode result_ = CURLE_OK;
    bool bodyStarted_ = false;
    bool stoppedAtStatus_ = false;
    bool paused_ = false;                     // the body callback asked libcurl to wait
    bool stopped_ = false;                    // the waiting callback ended the request
    long replyCode_ = 0;
    std::string replyLine_;
    char errorBuffer_[CURL_ERROR_SIZE] = {};  // libcurl writes its text about a failure here
    std::vector<char> staged_;                // body bytes received and not yet handed out
    std::size_t taken_ = 0;                   // of staged_, handed out already
    std::function<bool()> waiting_;
};

}  // namespace vellum
