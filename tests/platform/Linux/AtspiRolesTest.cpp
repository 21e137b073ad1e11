#include "Kivro/Platform/linux/AccessibilityModule/AtspiRoles.h"

#include <gtest/gtest.h>

using namespace kivro;

namespace {

struct RoleCase {
    const char* name;
    AtspiRole role;
    bool multiLine;
    bool editable;
    const char* xmlRoles;
    MappedRole mapped;
};

void PrintTo(const RoleCase& c, std::ostream* os) {
    *os << c.name;
}

class RoleMap : public ::testing::TestWithParam<RoleCase> {};

TEST_P(RoleMap, GivesTheRuleNames) {
    const auto& c = GetParam();
    EXPECT_EQ(mapAtspiRole(c.role, c.multiLine, c.editable, c.xmlRoles), c.mapped);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RoleMap,
    ::testing::Values(
        RoleCase{"label", ATSPI_ROLE_LABEL, false, false, "", {"AXStaticText", ""}},
        RoleCase{"static", ATSPI_ROLE_STATIC, false, false, "", {"AXStaticText", ""}},
        RoleCase{"paragraph", ATSPI_ROLE_PARAGRAPH, true, false, "", {"AXStaticText", ""}},
        RoleCase{"heading", ATSPI_ROLE_HEADING, false, false, "", {"AXHeading", ""}},
        RoleCase{"link", ATSPI_ROLE_LINK, false, false, "", {"AXLink", ""}},
        RoleCase{"entry", ATSPI_ROLE_ENTRY, false, true, "", {"AXTextField", ""}},
        RoleCase{"entry_multi", ATSPI_ROLE_ENTRY, true, true, "", {"AXTextArea", ""}},
        RoleCase{"text_single", ATSPI_ROLE_TEXT, false, true, "", {"AXTextField", ""}},
        RoleCase{"text_multi", ATSPI_ROLE_TEXT, true, true, "", {"AXTextArea", ""}},
        RoleCase{"terminal", ATSPI_ROLE_TERMINAL, false, false, "", {"AXTextArea", ""}},
        RoleCase{"searchbox", ATSPI_ROLE_ENTRY, false, true, "searchbox", {"AXSearchField", ""}},
        RoleCase{
            "searchbox_among", ATSPI_ROLE_ENTRY, false, true, "combobox searchbox", {"AXSearchField", ""}},
        RoleCase{"not_searchbox", ATSPI_ROLE_ENTRY, false, true, "searchboxes", {"AXTextField", ""}},
        RoleCase{"password", ATSPI_ROLE_PASSWORD_TEXT, false, true, "", {"AXTextField", "AXSecureTextField"}},
        RoleCase{"cell", ATSPI_ROLE_TABLE_CELL, false, false, "", {"AXCell", ""}},
        RoleCase{"web", ATSPI_ROLE_DOCUMENT_WEB, false, false, "", {"AXWebArea", ""}},
        RoleCase{"combo_editable", ATSPI_ROLE_COMBO_BOX, false, true, "", {"AXComboBox", ""}},
        RoleCase{"combo_popup", ATSPI_ROLE_COMBO_BOX, false, false, "", {"AXPopUpButton", ""}},
        RoleCase{"button", ATSPI_ROLE_PUSH_BUTTON, false, false, "", {"AXButton", ""}},
        RoleCase{"toolbar", ATSPI_ROLE_TOOL_BAR, false, false, "", {"AXToolbar", ""}},
        RoleCase{"menu_bar", ATSPI_ROLE_MENU_BAR, false, false, "", {"AXMenuBar", ""}},
        RoleCase{"menu", ATSPI_ROLE_MENU, false, false, "", {"AXMenu", ""}},
        RoleCase{"check_menu_item", ATSPI_ROLE_CHECK_MENU_ITEM, false, false, "", {"AXMenuItem", ""}},
        RoleCase{"scroll_bar", ATSPI_ROLE_SCROLL_BAR, false, false, "", {"AXScrollBar", ""}},
        RoleCase{"image", ATSPI_ROLE_IMAGE, false, false, "", {"AXImage", ""}},
        RoleCase{"toggle", ATSPI_ROLE_TOGGLE_BUTTON, false, false, "", {"AXCheckBox", ""}},
        RoleCase{"radio", ATSPI_ROLE_RADIO_BUTTON, false, false, "", {"AXRadioButton", ""}},
        RoleCase{"slider", ATSPI_ROLE_SLIDER, false, false, "", {"AXSlider", ""}},
        RoleCase{"spin", ATSPI_ROLE_SPIN_BUTTON, false, true, "", {"AXIncrementor", ""}},
        RoleCase{"frame", ATSPI_ROLE_FRAME, false, false, "", {"AXWindow", ""}},
        RoleCase{"panel", ATSPI_ROLE_PANEL, false, false, "", {"AXGroup", ""}},
        RoleCase{"odd_role", static_cast<AtspiRole>(9999), false, false, "", {"AXGroup", ""}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
