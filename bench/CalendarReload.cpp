// A calendar reload when no file changed (a look at each file's size and time, then the expansion)
// as a ratio to expanding the already parsed calendars alone: an unchanged file must not be parsed
// again. The goal is 1.5.
#include "Kivro/Calendar/CalendarFolder.h"
#include "KivroCore/Calendar/CalendarEvents.h"
#include "KivroCore/Calendar/CalendarSet.h"
#include "KivroCore/Support/Files.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>

using namespace kivro;

namespace {

constexpr double kGoal = 1.5;
constexpr double kNow = 1773133200; // 2026-03-10T09:00:00Z
double g_reload = 0;
double g_expand = 0;

std::filesystem::path makeFolder() {
    auto folder = std::filesystem::temp_directory_path() / "kivro-bench-calendars";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (int f = 0; f < 12; ++f) {
        std::string ics = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\n";
        for (int e = 0; e < 150; ++e) {
            const int day = 1 + e % 28;
            char start[32];
            std::snprintf(start, sizeof start, "202602%02dT%02d0000Z", day, 8 + e % 10);
            ics += "BEGIN:VEVENT\r\nUID:f" + std::to_string(f) + "e" + std::to_string(e) +
                   "\r\nSUMMARY:Event " + std::to_string(e) + "\r\nDTSTART:" + start +
                   "\r\nDURATION:PT45M\r\n";
            if (e % 3 == 0)
                ics += "RRULE:FREQ=WEEKLY;BYDAY=MO,WE,FR\r\n";
            ics += "ATTENDEE;CN=Person " + std::to_string(e) + ":mailto:p" + std::to_string(e) +
                   "@example.com\r\nDESCRIPTION:Join https://zoom.us/j/" + std::to_string(e) +
                   "\r\nEND:VEVENT\r\n";
        }
        ics += "END:VCALENDAR\r\n";
        std::ofstream(folder / ("cal" + std::to_string(f) + ".ics")) << ics;
    }
    return folder;
}

const TimePoint kAt = dates::fromUnixSeconds(kNow);
const TimePoint kTo = dates::fromUnixSeconds(kNow + 36 * 3600);
const CalendarReadOptions kOptions{{}, "UTC"};

std::size_t expand(const std::vector<ParsedCalendar>& calendars) {
    std::size_t count = 0;
    for (const ParsedCalendar& calendar : calendars) {
        ExpansionBudget budget(calendarevents::kStepsPerCalendar);
        count += calendar.coming(kAt, kTo, kOptions, budget, calendarevents::kMaxEvents).occurrences.size();
    }
    return count;
}

std::size_t reload(CalendarFolder& folder, CalendarSet& set) {
    folder.rescan();
    std::vector<CalendarSet::Source> sources;
    for (const CalendarFolder::File& file : folder.files())
        sources.push_back({file.path.filename().string(), {}, file.path, file.size, file.modified, {}});
    return set.coming(sources, kAt, kTo, kOptions).occurrences.size();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    CalendarFolder folder(makeFolder());
    CalendarSet set;
    folder.rescan();
    std::vector<ParsedCalendar> parsed;
    for (const CalendarFolder::File& file : folder.files())
        parsed.push_back(ParsedCalendar::parse(*files::readFile(file.path)));
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("CalendarReload/unchanged", [&](benchmark::State& state) {
        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state)
            benchmark::DoNotOptimize(reload(folder, set));
        g_reload = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                   static_cast<double>(state.iterations());
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("CalendarReload/expandOnly", [&](benchmark::State& state) {
        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state)
            benchmark::DoNotOptimize(expand(parsed));
        g_expand = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                   static_cast<double>(state.iterations());
    })->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const int parses = set.parses();
    const double ratio = g_reload / g_expand;
    std::fprintf(stderr, "CalendarReload: %.2f× the expansion alone (goal %.1f×), %d parses\n", ratio, kGoal,
                 parses);
    return ratio > kGoal || parses != 12 ? 1 : 0;
}
