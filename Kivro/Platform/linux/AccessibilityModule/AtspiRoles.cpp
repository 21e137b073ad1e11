#include "Kivro/Platform/linux/AccessibilityModule/AtspiRoles.h"

namespace kivro {

namespace {
bool hasWord(std::string_view words, std::string_view word) {
    std::size_t start = 0;
    while (start <= words.size()) {
        std::size_t end = words.find(' ', start);
        if (end == std::string_view::npos)
            end = words.size();
        if (words.substr(start, end - start) == word)
            return true;
        start = end + 1;
    }
    return false;
}
} // namespace

MappedRole mapAtspiRole(AtspiRole role, bool multiLine, bool editable, std::string_view xmlRoles) {
    switch (role) {
    case ATSPI_ROLE_LABEL:
    case ATSPI_ROLE_STATIC:
    case ATSPI_ROLE_PARAGRAPH:
    case ATSPI_ROLE_CAPTION:
        return {"AXStaticText", ""};
    case ATSPI_ROLE_HEADING:
        return {"AXHeading", ""};
    case ATSPI_ROLE_LINK:
        return {"AXLink", ""};
    case ATSPI_ROLE_PASSWORD_TEXT:
        return {"AXTextField", "AXSecureTextField"};
    case ATSPI_ROLE_ENTRY:
    case ATSPI_ROLE_TEXT:
        if (hasWord(xmlRoles, "searchbox"))
            return {"AXSearchField", ""};
        return {multiLine ? "AXTextArea" : "AXTextField", ""};
    case ATSPI_ROLE_TERMINAL:
    case ATSPI_ROLE_DOCUMENT_TEXT:
        return {"AXTextArea", ""};
    case ATSPI_ROLE_TABLE_CELL:
        return {"AXCell", ""};
    case ATSPI_ROLE_DOCUMENT_WEB:
        return {"AXWebArea", ""};
    case ATSPI_ROLE_COMBO_BOX:
        return {editable ? "AXComboBox" : "AXPopUpButton", ""};
    case ATSPI_ROLE_MENU_BAR:
        return {"AXMenuBar", ""};
    case ATSPI_ROLE_MENU:
    case ATSPI_ROLE_POPUP_MENU:
        return {"AXMenu", ""};
    case ATSPI_ROLE_MENU_ITEM:
    case ATSPI_ROLE_CHECK_MENU_ITEM:
    case ATSPI_ROLE_RADIO_MENU_ITEM:
    case ATSPI_ROLE_TEAROFF_MENU_ITEM:
        return {"AXMenuItem", ""};
    case ATSPI_ROLE_TOOL_BAR:
        return {"AXToolbar", ""};
    case ATSPI_ROLE_SCROLL_BAR:
        return {"AXScrollBar", ""};
    case ATSPI_ROLE_PUSH_BUTTON:
        return {"AXButton", ""};
    case ATSPI_ROLE_PUSH_BUTTON_MENU:
        return {"AXMenuButton", ""};
    case ATSPI_ROLE_IMAGE:
    case ATSPI_ROLE_ICON:
        return {"AXImage", ""};
    case ATSPI_ROLE_CHECK_BOX:
    case ATSPI_ROLE_TOGGLE_BUTTON:
        return {"AXCheckBox", ""};
    case ATSPI_ROLE_RADIO_BUTTON:
        return {"AXRadioButton", ""};
    case ATSPI_ROLE_SLIDER:
        return {"AXSlider", ""};
    case ATSPI_ROLE_SPIN_BUTTON:
        return {"AXIncrementor", ""};
    case ATSPI_ROLE_COLOR_CHOOSER:
        return {"AXColorWell", ""};
    case ATSPI_ROLE_FRAME:
    case ATSPI_ROLE_WINDOW:
    case ATSPI_ROLE_DIALOG:
        return {"AXWindow", ""};
    case ATSPI_ROLE_LIST:
    case ATSPI_ROLE_LIST_BOX:
        return {"AXList", ""};
    case ATSPI_ROLE_TABLE:
    case ATSPI_ROLE_TREE_TABLE:
    case ATSPI_ROLE_TREE:
        return {"AXTable", ""};
    case ATSPI_ROLE_TABLE_ROW:
        return {"AXRow", ""};
    case ATSPI_ROLE_APPLICATION:
        return {"AXApplication", ""};
    default:
        return {"AXGroup", ""};
    }
}

} // namespace kivro
