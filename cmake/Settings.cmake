# Outside addresses and build identity. Each has an environment variable of the same
# name that overrides it at run time (see README), so tests and the demo use 127.0.0.1.
set(QUILLET_RAW_HOST "https://raw.githubusercontent.com" CACHE STRING "Repository service raw-content host")
set(QUILLET_API_HOST "https://api.github.com" CACHE STRING "Repository service API host")
set(QUILLET_WEB_HOST "https://github.com" CACHE STRING "Repository service web host")
set(QUILLET_OWNER "vantrel" CACHE STRING "Owner of the deck repository")
# No public relay exists: without one the quiz says that no tutor is set up.
set(QUILLET_TUTOR_HOST "" CACHE STRING "Tutor relay host (empty: none)")
set(QUILLET_PROJECT_URL "https://github.com/vantrel/quillet" CACHE STRING "Project web address")
# Where the GitHub command-line tool may be installed, tried in this order.
set(QUILLET_GH_LOCATIONS "/usr/bin/gh;/usr/local/bin/gh" CACHE STRING "Locations of the gh tool, tried in order")
# The one token the local repository server accepts unless QUILLET_DEVSERVER_TOKEN names another:
# published in the README so that the offline demo's editor can be tried. Grants nothing anywhere else.
set(QUILLET_DEMO_TOKEN "quillet-demo-token" CACHE STRING "Token the local demo repository accepts")
set(QUILLET_BUILD_NUMBER "1" CACHE STRING "Build number shown beside the version")
# Image services whose page addresses are rewritten to direct image addresses, and the
# conversion proxy that turns SVG drawings into PNG (each overridable by its environment variable).
set(QUILLET_GOOGLE_DOMAIN "google.com" CACHE STRING "Google Images result links (host suffix)")
set(QUILLET_WIKIPEDIA_DOMAIN "wikipedia.org" CACHE STRING "Wikipedia file pages (host suffix)")
set(QUILLET_WIKIMEDIA_DOMAIN "wikimedia.org" CACHE STRING "Wikimedia file pages (host suffix)")
set(QUILLET_COMMONS_FILE_PATH_BASE "https://commons.wikimedia.org/wiki/Special:FilePath/" CACHE STRING "Direct file of a wiki file page")
set(QUILLET_WIKIMEDIA_UPLOAD_HOST "upload.wikimedia.org" CACHE STRING "Wikimedia upload server (host)")
set(QUILLET_DROPBOX_DOMAIN "dropbox.com" CACHE STRING "Dropbox shared links (host suffix)")
set(QUILLET_DRIVE_HOST "drive.google.com" CACHE STRING "Google Drive file links (host)")
set(QUILLET_DRIVE_VIEW_BASE "https://drive.google.com/uc?export=view&id=" CACHE STRING "Direct view of a Drive file")
set(QUILLET_IMGUR_HOST "imgur.com" CACHE STRING "Imgur image pages (host)")
set(QUILLET_IMGUR_IMAGE_BASE "https://i.imgur.com/" CACHE STRING "Direct Imgur image")
set(QUILLET_GIPHY_DOMAIN "giphy.com" CACHE STRING "Giphy GIF pages (host suffix)")
set(QUILLET_GIPHY_MEDIA_BASE "https://media.giphy.com/media/" CACHE STRING "Direct Giphy GIF file")
set(QUILLET_IMAGE_PROXY_BASE "https://wsrv.nl/" CACHE STRING "Image-conversion proxy for SVG to PNG")
set(QUILLET_SPEECH_ENGINE "auto" CACHE STRING "Text-to-speech engine: auto (speech-dispatcher when the desktop runs it, else flite), speechd or flite")
# The third flashcard site whose title suffix (a bar, then this brand) the importer drops.
set(QUILLET_THIRD_SITE_BRAND "Cardmeadow.com" CACHE STRING "Brand of the third flashcard site, as its domain name")
