#pragma once

// The app's look on the test's application, as the app gives it at start, for as long as the
// object lives; what was there before comes back when it goes.

#include "Kivro/Kit/AppLook.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QToolTip>

namespace kivro::test {

class AppLookScope {
public:
    AppLookScope()
        : m_palette(QApplication::palette()), m_menus(QApplication::palette("QMenu")),
          m_tips(QToolTip::palette()), m_style(QApplication::style()->name()),
          m_nativeDialogs(!QApplication::testAttribute(Qt::AA_DontUseNativeDialogs)) {
        AppLook::apply();
    }
    ~AppLookScope() {
        QApplication::setStyle(m_style);
        QApplication::setPalette(m_palette);
        QApplication::setPalette(m_menus, "QMenu");
        QToolTip::setPalette(m_tips);
        QApplication::setAttribute(Qt::AA_DontUseNativeDialogs, !m_nativeDialogs);
    }
    AppLookScope(const AppLookScope&) = delete;
    AppLookScope& operator=(const AppLookScope&) = delete;

private:
    QPalette m_palette;
    QPalette m_menus;
    QPalette m_tips;
    QString m_style;
    bool m_nativeDialogs;
};

} // namespace kivro::test
