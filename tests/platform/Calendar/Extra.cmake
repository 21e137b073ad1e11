# The desktop calendar store's test fills a calendar through libecal itself.
target_include_directories(${target} PRIVATE ${KIVRO_ECAL_INCLUDE_DIRS})
