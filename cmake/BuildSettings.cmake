# Build settings the feature fragments read, included before any fragment so the order the
# fragments are read in never matters.
set(KIVRO_DOWNLOAD_URL "https://nelu.com/kivro" CACHE STRING "Web address where Kivro can be downloaded")
set(KIVRO_PLATFORM_BACKEND "linux" CACHE STRING "Backend of the desktop services")
set(KIVRO_LYRICS_URL "https://lrclib.net" CACHE STRING "Base address of the synced-lyrics service")
