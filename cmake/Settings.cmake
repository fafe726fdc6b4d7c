# Outside addresses and build identity. Each has an environment variable of the same
# name that overrides it at run time (see README), so tests and the demo use 127.0.0.1.
set(QUILLET_RAW_HOST "https://raw.githubusercontent.com" CACHE STRING "Repository service raw-content host")
set(QUILLET_API_HOST "https://api.github.com" CACHE STRING "Repository service API host")
set(QUILLET_WEB_HOST "https://github.com" CACHE STRING "Repository service web host")
set(QUILLET_OWNER "vantrel" CACHE STRING "Owner of the deck repository")
set(QUILLET_TUTOR_HOST "https://quillet-tutor.vantrel.workers.dev" CACHE STRING "Tutor relay host")
set(QUILLET_PROJECT_URL "https://github.com/vantrel/quillet" CACHE STRING "Project web address")
set(QUILLET_BUILD_NUMBER "1" CACHE STRING "Build number shown beside the version")
