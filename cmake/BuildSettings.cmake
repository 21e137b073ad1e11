# Build settings the feature fragments read, included before any fragment so the order the
# fragments are read in never matters.
set(KIVRO_DOWNLOAD_URL "https://nelu.com/kivro" CACHE STRING "Web address where Kivro can be downloaded")
set(KIVRO_PLATFORM_BACKEND "linux" CACHE STRING "Backend of the desktop services")
# The public half of the maker's Ed25519 key that signs the update feed (base64), and the build
# number shown beside the version ("1.4 (57)"); empty when the build has none of its own.
set(KIVRO_UPDATE_PUBLIC_KEY "kxDk4LB2qfMJl8C+ck9XJ2SAEOY8BiE12818UVXMlI0=" CACHE STRING
    "Base64 Ed25519 public key that verifies the update feed")
set(KIVRO_BUILD_NUMBER "" CACHE STRING "Build number of this build, beside the version")
set(KIVRO_LYRICS_URL "https://lrclib.net" CACHE STRING "Base address of the synced-lyrics service")
