# The desktop calendar store's test fills a calendar through libecal itself.
target_include_directories(${target} PRIVATE ${KIVRO_ECAL_INCLUDE_DIRS})
# The store's code itself (kivro-calendar.so's), beside the app's store that loads the module.
target_link_libraries(${target} PRIVATE kivro-calendar-code)
