#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivro {

// Video-meeting links of calendar events, and the plain link finder that reads them out of an
// event's location and notes.
class MeetingLink final {
public:
    MeetingLink() = delete;

    // One host per recognised service, in a fixed order: Zoom, Google Meet, Microsoft Teams (work
    // and personal), Webex, Whereby, FaceTime on the web, Around.
    static const std::vector<std::string>& hosts();

    // An https link whose host is a service host or ends in "." plus one, compared
    // case-insensitively ("Zoom.US" counts, "evilzoom.us" and http links do not).
    static bool isMeetingLink(std::string_view url);

    // Every http and https link in `text`, in text order; trailing punctuation is not part of one.
    static std::vector<std::string> findLinks(std::string_view text);

    // The event's URL field when it is a meeting link, else the first meeting link in its location
    // and notes joined by one space; nothing when there is none.
    static std::optional<std::string> joinURL(std::string_view urlField, std::string_view location,
                                              std::string_view notes);
};

} // namespace kivro
