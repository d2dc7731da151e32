/*
 * Appends the default texts to a table and reads one text by index; an index outside the table
 * returns a shared empty string.
 */
#include "engine/Messages.h"

namespace vellum {

void SetDefaultMessages(MessageTable& table)
{
    table.insert(table.end(), kDefaultMessages.begin(), kDefaultMessages.end());
}

const std::string& MessageAt(const MessageTable& table, int index)
{
    static const std::string empty;
    if (index < 0 || static_cast<std::size_t>(index) >= table.size())
        return empty;
    return table[static_cast<std::size_t>(index)];
}

}  // namespace vellum
