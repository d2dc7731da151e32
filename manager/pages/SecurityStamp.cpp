#include "manager/pages/SecurityStamp.h"

#include <QByteArray>
#include <QCryptographicHash>

namespace vellum::manager {

namespace {

std::string_view Trimmed(std::string_view text)
{
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

}  // namespace

std::string SecurityStamp(std::string_view execName)
{
    const std::string_view name = Trimmed(execName);
    const QByteArray digest =
        QCryptographicHash::hash(QByteArrayView(name.data(), static_cast<qsizetype>(name.size())),
                                 QCryptographicHash::Md5)
            .toHex()
            .toUpper();

    // 32 digits in groups of 5, 4, 4, 4, 5, 5 and 5.
    std::string stamp = "{ ";
    int pos = 0;
    for (int group : {5, 4, 4, 4, 5, 5, 5}) {
        if (pos > 0)
            stamp += '-';
        stamp.append(digest.constData() + pos, static_cast<size_t>(group));
        pos += group;
    }
    stamp += " }";
    return stamp;
}

}  // namespace vellum::manager
