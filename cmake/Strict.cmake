# Warnings are errors in our own sources only: Qt's generated sources (QML cache, moc) keep
# their own rules, so the flags go on the target's hand-written files.
function(quillet_strict target)
  target_compile_definitions(${target} PRIVATE
    QT_NO_CAST_FROM_ASCII QT_NO_URL_CAST_FROM_STRING QT_NO_KEYWORDS QT_NO_CAST_TO_ASCII)
  get_target_property(sources ${target} SOURCES)
  get_target_property(sourceDir ${target} SOURCE_DIR)
  set(own "")
  foreach(source IN LISTS sources)
    get_source_file_property(generated "${source}" TARGET_DIRECTORY ${target} GENERATED)
    if(source MATCHES "\\.cpp$" AND NOT generated AND NOT source MATCHES "^${CMAKE_BINARY_DIR}")
      list(APPEND own "${source}")
    endif()
  endforeach()
  if(own)
    set_property(SOURCE ${own} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS
      -Wall -Wextra -Wshadow -Wold-style-cast -Werror)
  endif()
endfunction()
