/*
 * Computes a product's security stamp. The executable name is trimmed, hashed with MD5, written as
 * 32 upper-case hex digits and grouped with dashes inside "{ " and " }".
 */
#include "manager/pages/SecurityStamp.h"

#include <QByteArray>
#include <QCryptographicHash>

#include "model/Text.h"

namespace vellum::manager {

namespace {


}  // namespace

std::string SecurityStamp(std::string_view execName)
{
    // Trimming means names that differ only in surrounding white space get the same stamp.
    const std::string_view name = TrimView(execName);
    const QByteArray digest =
        QCryptographicHash::hash(QByteArrayView(name.data(), static_cast<qsizetype>(name.size())),
                                 QCryptographicHash::Md5)
            .toHex()
            .toUpper();

    // 32 digits in groups of 5, 4, 4, 4, 5, 5 and 5.
    std::string stamp = "{ ";
    int pos = 0;
    // 5+4+4+4+5+5+5 = 32, exactly the hex length of an MD5 digest, so every digit is used once.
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
