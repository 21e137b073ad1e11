# Calendars in iCalendar form are read with libical (recurrence, time zones).
pkg_check_modules(KIVRO_ICAL REQUIRED IMPORTED_TARGET libical)
if(TARGET KivroCoreFuzz)
    target_link_libraries(KivroCoreFuzz PUBLIC PkgConfig::KIVRO_ICAL)
else()
    target_link_libraries(KivroCore PUBLIC PkgConfig::KIVRO_ICAL)
endif()
