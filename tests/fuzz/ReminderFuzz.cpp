// Feeds arbitrary bytes to the reminders file reader and to the reminder parser. What the reader
// keeps must write back and read again unchanged, and catching up on what of it fell due must move
// each repeating one past now and tell the rest in one notice; a parsed reminder must encode as
// valid JSON.
#include "KivroCore/Chat/ReminderParser.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kivro;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);

    ReminderList list = ReminderList::decode(bytes);
    ReminderList again = ReminderList::decode(ReminderList::encode(list.reminders));
    if (again.damaged || again.reminders.size() != list.reminders.size())
        std::abort();

    static const Calendar london("Europe/London");
    static const TimePoint now = *london.date(2026, 9, 16, 15, 30);
    std::size_t due = 0;
    std::vector<std::string> firstTexts;
    for (const Reminder& reminder : list.reminders) {
        if (reminder.done || reminder.due > now)
            continue;
        if (++due <= 3)
            firstTexts.push_back(reminder.text);
        if (auto next = reminder.nextOccurrence(now, london); next && !(*next > now))
            std::abort();
    }
    const std::string notice = remindersDueTogether(firstTexts, due);
    if (due > firstTexts.size() &&
        !notice.ends_with("and " + std::to_string(due - firstTexts.size()) + " more"))
        std::abort();
    if (auto result = ReminderParser::parse(bytes, now, london); result && result->reminder) {
        std::string json =
            result->reminder->toJson().dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
        if (ReminderList::decode("[" + json + "]").reminders.size() != 1)
            std::abort();
    }
    return 0;
}
