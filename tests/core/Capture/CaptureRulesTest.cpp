#include "KivroCore/Memory/Capture/CaptureRules.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <ostream>

using namespace kivro;

namespace {

struct KindCase {
    const char* id;
    CaptureAppKind kind;
};

void PrintTo(const KindCase& c, std::ostream* os) {
    std::string name;
    for (const char* p = c.id; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    *os << name;
}

class CaptureKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(CaptureKinds, ClassifiesByIdentifier) {
    EXPECT_EQ(CaptureRules::kind(GetParam().id), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(Apps, CaptureKinds,
                         ::testing::Values(KindCase{"com.microsoft.teams2", CaptureAppKind::messaging},
                                           KindCase{"com.readdle.smartemail-Mac.messenger",
                                                    CaptureAppKind::messaging},
                                           KindCase{"com.readdle.smartemail-Mac", CaptureAppKind::mail},
                                           KindCase{"org.mozilla.firefox", CaptureAppKind::browser},
                                           KindCase{"com.jetbrains.anything.at.all", CaptureAppKind::code},
                                           KindCase{"com.apple.Terminal", CaptureAppKind::terminal},
                                           KindCase{"net.kovidgoyal.kitty", CaptureAppKind::terminal},
                                           KindCase{"org.example.Unknown", CaptureAppKind::generic},
                                           KindCase{"", CaptureAppKind::generic},
                                           // Linux ids of the same apps
                                           KindCase{"firefox-esr", CaptureAppKind::browser},
                                           KindCase{"Slack", CaptureAppKind::messaging},
                                           KindCase{"org.gnome.Terminal.desktop", CaptureAppKind::terminal},
                                           KindCase{"thunderbird", CaptureAppKind::mail},
                                           KindCase{"jetbrains-pycharm-ce", CaptureAppKind::code},
                                           KindCase{"gedit", CaptureAppKind::generic}));

TEST(CaptureAppKind, RawValuesAreExact) {
    EXPECT_EQ(toString(CaptureAppKind::messaging), "messaging");
    EXPECT_EQ(captureAppKindFromString("terminal"), CaptureAppKind::terminal);
    EXPECT_FALSE(captureAppKindFromString("Terminal"));
    EXPECT_EQ(nlohmann::json(CaptureAppKind::code), "code");
    EXPECT_EQ(nlohmann::json("mail").get<CaptureAppKind>(), CaptureAppKind::mail);
    EXPECT_THROW(nlohmann::json("email").get<CaptureAppKind>(), nlohmann::json::exception);
}

TEST(CaptureRules, ListsHaveTheirSizesAndThisAppIsDenied) {
    EXPECT_EQ(CaptureRules::messagingApps().size(), 11u);
    EXPECT_EQ(CaptureRules::browsers().size(), 11u);
    EXPECT_EQ(CaptureRules::mailApps().size(), 4u);
    EXPECT_EQ(CaptureRules::codeApps().size(), 7u);
    EXPECT_EQ(CaptureRules::terminals().size(), 7u);
    EXPECT_EQ(CaptureRules::deniedApps().size(), 14u);
    EXPECT_TRUE(CaptureRules::isDeniedApp("com.nelu.kivro"));
    EXPECT_FALSE(CaptureRules::isDeniedApp("org.mozilla.firefox"));
}

struct DomainCase {
    const char* name;
    std::optional<std::string> domain;
    std::set<std::string> extra;
    bool denied;
};

void PrintTo(const DomainCase& c, std::ostream* os) {
    *os << c.name;
}

class DeniedDomains : public ::testing::TestWithParam<DomainCase> {};

TEST_P(DeniedDomains, Decides) {
    EXPECT_EQ(CaptureRules::isDeniedDomain(GetParam().domain, GetParam().extra), GetParam().denied);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, DeniedDomains,
    ::testing::Values(DomainCase{"no_domain", std::nullopt, {"example.com"}, false},
                      DomainCase{"empty_domain", "", {""}, false},
                      DomainCase{"ordinary", "news.example.org", {}, false},
                      DomainCase{"extra_exact", "example.com", {"example.com"}, true},
                      DomainCase{"extra_subdomain_in_capitals", "Mail.Example.COM", {"example.com"}, true},
                      DomainCase{"extra_same_ending_other_domain", "notexample.com", {"example.com"}, false},
                      DomainCase{"bank_zone", "login.bank", {}, true},
                      DomainCase{"paypal_anywhere", "www.paypal.com", {}, true},
                      DomainCase{"paypal_without_www", "paypal.de", {}, true},
                      DomainCase{"mychart_inside", "patient-mychart.hospital.org", {}, true},
                      DomainCase{"bank_inside_word", "foodbank.org", {}, true}));

TEST(CaptureRules, PrivateWindowsByTitleMarkers) {
    EXPECT_TRUE(CaptureRules::isPrivateWindow("New Tab - Chromium (INCOGNITO)"));
    EXPECT_TRUE(CaptureRules::isPrivateWindow("Inbox \xE2\x80\x94 Mozilla Firefox Private Browsing"));
    EXPECT_TRUE(CaptureRules::isPrivateWindow("Search \xE2\x80\x94 Private"));
    EXPECT_TRUE(CaptureRules::isPrivateWindow("Search - Private"));
    EXPECT_TRUE(CaptureRules::isPrivateWindow("Bing - InPrivate"));
    EXPECT_FALSE(CaptureRules::isPrivateWindow("My private notes - Notes"));
    EXPECT_FALSE(CaptureRules::isPrivateWindow(""));
}

TEST(CaptureRules, DomainOfAUrl) {
    EXPECT_EQ(CaptureRules::domain("https://WWW.Example.COM/path?q=1"), "example.com");
    EXPECT_EQ(CaptureRules::domain("https://www.www.example.com"), "www.example.com");
    EXPECT_EQ(CaptureRules::domain("http://user:pw@Sub.Example.org:8080/x"), "sub.example.org");
    EXPECT_EQ(CaptureRules::domain("http://[::1]:3000/"), "::1");
    EXPECT_EQ(CaptureRules::domain("https://example.com#frag"), "example.com");
    EXPECT_FALSE(CaptureRules::domain(std::nullopt));
    EXPECT_FALSE(CaptureRules::domain("file:///home/ann/notes.txt")) << "no host";
    EXPECT_FALSE(CaptureRules::domain("not a url"));
    EXPECT_FALSE(CaptureRules::domain("example.com")) << "a relative reference has no host";
    EXPECT_FALSE(CaptureRules::domain("mailto:ann@example.com"));
    EXPECT_FALSE(CaptureRules::domain("https://exa mple.com/"));
    EXPECT_FALSE(CaptureRules::domain("http://example.com:80ab/"));
    EXPECT_FALSE(CaptureRules::domain(""));
}

} // namespace
