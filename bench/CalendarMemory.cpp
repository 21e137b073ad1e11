// What ten hostile calendar files keep in memory once read: a hundred thousand events, a rule
// repeating every second forever, fifty thousand excluded dates, a 15 MB description, lines by
// the hundred thousand, and large calendars that fit one by one but not all together. The goal:
// the resident memory they leave behind (after the allocator gives back what is free) is at most
// 128 MiB, the set's share of 96 MiB and the parser's own overhead beyond its estimate.
#include "KivroCore/Calendar/CalendarEvents.h"
#include "KivroCore/Calendar/CalendarSet.h"

#include <benchmark/benchmark.h>

#include <algorithm>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <string>

using namespace kivro;

namespace {

constexpr double kGoalMiB = 128;
constexpr double kNow = 1773133200; // 2026-03-10T09:00:00Z

std::string wrap(const std::string& body) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\n" + body + "END:VCALENDAR\r\n";
}

std::string repeated(std::size_t times, const std::string& text) {
    std::string out;
    out.reserve(times * text.size());
    for (std::size_t i = 0; i < times; ++i)
        out += text;
    return out;
}

std::string events(std::size_t count, const std::string& more = {}) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out += "BEGIN:VEVENT\r\nUID:e" + std::to_string(i) + "\r\nSUMMARY:Event " + std::to_string(i) +
               "\r\nDTSTART:20260311T090000Z\r\nDURATION:PT30M\r\n" + more + "END:VEVENT\r\n";
    return out;
}

std::string oneEvent(const std::string& lines) {
    return "BEGIN:VEVENT\r\nUID:one\r\nSUMMARY:One\r\nDTSTART:20260301T090000Z\r\n" + lines +
           "END:VEVENT\r\n";
}

std::filesystem::path makeFolder() {
    auto folder = std::filesystem::temp_directory_path() / "kivro-bench-hostile-calendars";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string files[] = {
        wrap(events(100'000)),
        wrap(oneEvent("RRULE:FREQ=SECONDLY\r\n")),
        wrap(oneEvent("RRULE:FREQ=DAILY\r\n" + repeated(50'000, "EXDATE:20260302T090000Z\r\n"))),
        wrap(oneEvent("DESCRIPTION:" + std::string(15u << 20, 'x') + "\r\n")),
        wrap(oneEvent(repeated(400'000, "X-A:1\r\n"))),
        wrap(oneEvent(repeated(30'000, "RDATE:20260302T090000Z\r\n"))),
        wrap(events(16'000, "X-B:1\r\nX-C:1\r\n")),
        wrap(events(16'000, "X-B:1\r\nX-C:1\r\n")),
        wrap(events(16'000, "X-B:1\r\nX-C:1\r\n")),
        wrap(oneEvent("CATEGORIES:" + repeated(1'000'000, "a,") + "a\r\n")),
    };
    int n = 0;
    for (const std::string& text : files)
        std::ofstream(folder / ("hostile" + std::to_string(n++) + ".ics"), std::ios::binary) << text;
    return folder;
}

double residentMiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:"))
            return std::stod(line.substr(6)) / 1024;
    return 0;
}

std::vector<CalendarSet::Source> sourcesIn(const std::filesystem::path& folder) {
    std::vector<CalendarSet::Source> sources;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        CalendarSet::Source source;
        source.name = entry.path().filename().string();
        source.file = entry.path();
        source.size = entry.file_size();
        source.modified = entry.last_write_time();
        sources.push_back(std::move(source));
    }
    std::ranges::sort(sources, {}, &CalendarSet::Source::name);
    return sources;
}

} // namespace

int main(int argc, char** argv) {
    const auto sources = sourcesIn(makeFolder());
    const TimePoint now = dates::fromUnixSeconds(kNow);
    const TimePoint to = dates::fromUnixSeconds(kNow + calendarevents::kWindowAfter);
    const CalendarReadOptions options{{}, "UTC"};

    CalendarSet set;
    ::malloc_trim(0);
    const double before = residentMiB();
    CalendarSet::Coming first = set.coming(sources, now, to, options);
    ::malloc_trim(0);
    const double held = residentMiB() - before;

    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("CalendarMemory/reloadUnchanged", [&](benchmark::State& state) {
        for (auto _ : state)
            benchmark::DoNotOptimize(set.coming(sources, now, to, options).occurrences.size());
    })->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    for (const CalendarSet::Skipped& skipped : first.skipped)
        std::fprintf(stderr, "  %s skipped: %s\n", skipped.name.c_str(), skipped.reason.c_str());
    std::fprintf(stderr,
                 "CalendarMemory: ten hostile calendars hold %.1f MiB (goal %.0f MiB), estimated %.1f MiB, "
                 "%zu skipped, %d parsed\n",
                 held, kGoalMiB, static_cast<double>(set.heldMemory()) / (1 << 20), first.skipped.size(),
                 set.parses());
    return held > kGoalMiB ? 1 : 0;
}
