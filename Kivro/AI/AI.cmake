# The install key lives in the desktop's Secret Service, reached through QtKeychain.
find_package(Qt6Keychain REQUIRED)
target_link_libraries(KivroAppLib PUBLIC qt6keychain)
