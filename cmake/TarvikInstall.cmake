# Every installed file goes to two layouts: the portable one of `cmake --install build --prefix
# DIR` (programs at the top, data/ and help/ beside them) and the Debian package's, which only
# cpack installs (component "package": /usr/bin and /usr/share/tarvik).
set(TARVIK_SHARE_DESTINATION share/tarvik)

# tarvik_install(TARGETS|FILES|DIRECTORY PORTABLE_DESTINATION PACKAGE_DESTINATION items...)
function(tarvik_install kind portable package)
    install(${kind} ${ARGN} DESTINATION ${portable})
    install(${kind} ${ARGN} DESTINATION ${package} COMPONENT package EXCLUDE_FROM_ALL)
endfunction()
