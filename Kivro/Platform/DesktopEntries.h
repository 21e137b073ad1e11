#pragma once

#include <QIcon>
#include <QString>

#include <string>

namespace kivro {

// Installed apps' desktop entries in the XDG applications folders, found by the app ids Kivro
// keeps: a bundle identifier for the apps AppIdentity knows, else the app's own Linux id.
namespace DesktopEntries {

// The entry file of one desktop-file id ("org.gnome.Terminal", with or without ".desktop");
// empty when none is installed or the id is not a plain file name (a path, a hidden name).
QString locate(const QString& id);

// The entry of `appId`, else of the first of its Linux ids that has one; empty when none does.
QString file(const std::string& appId);

// The name the app's entry gives it ("Terminal"); empty when there is no entry or no Name=.
QString name(const std::string& appId);

// The icon the app's entry names: the file when Icon= is a path, else that name in the icon theme
// or the pixmaps folder. A null icon when there is no entry, no Icon= or nothing by that name.
QIcon icon(const std::string& appId);

} // namespace DesktopEntries

} // namespace kivro
