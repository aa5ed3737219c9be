# Debian's layout and the package (scripts/package.sh: cpack -G DEB), as
# Debian's own engines are installed: the engine in /usr/games, the manual
# page in section 6, the commented settings as the conffile
# /etc/vendolino/vendolino.ini, the documents in /usr/share/doc/vendolino,
# and xboard's plugin file with a logo, so that its engine menu lists the
# engine. Paths are relative to the package's root.
set(DEB_STAGE ${CMAKE_BINARY_DIR}/debian)
find_program(GZIP gzip REQUIRED)
# Compressed as Debian wants them: best compression, no name or time
# stamp, so that the package is the same from one build to the next.
foreach(pair "docs/vendolino.6|vendolino.6.gz" "packaging/changelog|changelog.Debian.gz")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 source)
  list(GET pair 1 zipped)
  add_custom_command(OUTPUT ${DEB_STAGE}/${zipped}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${DEB_STAGE}
    COMMAND sh -c "${GZIP} -9n -c '${CMAKE_SOURCE_DIR}/${source}' > '${DEB_STAGE}/${zipped}'"
    DEPENDS ${CMAKE_SOURCE_DIR}/${source} VERBATIM)
  list(APPEND DEB_ZIPPED ${DEB_STAGE}/${zipped})
endforeach()
add_custom_target(debian_files ALL DEPENDS ${DEB_ZIPPED})

install(TARGETS vendolino RUNTIME DESTINATION usr/games)
# Stripped as Debian strips: the symbols, and the compiler's notes.
find_program(STRIP_PROGRAM NAMES strip REQUIRED)
install(CODE "execute_process(COMMAND ${STRIP_PROGRAM} --strip-unneeded
  --remove-section=.comment --remove-section=.note
  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/usr/games/vendolino\" COMMAND_ERROR_IS_FATAL ANY)")
install(FILES ${DEB_STAGE}/vendolino.6.gz DESTINATION usr/share/man/man6)
install(FILES vendolino.ini DESTINATION etc/vendolino)
install(FILES README.md packaging/copyright ${DEB_STAGE}/changelog.Debian.gz
  DESTINATION usr/share/doc/vendolino)
# xboard's plugin file: xboard's format line for plugin files of version 0.0
# (the first line of every installed engine's file, written from its words),
# the command, found on the PATH, and the variants the engine plays.
set(XBOARD_PLUGIN_FORMAT "plugin;s;pec;0.0")
list(GET XBOARD_PLUGIN_FORMAT 0 plugin_word)
list(GET XBOARD_PLUGIN_FORMAT 1 format_head)
list(GET XBOARD_PLUGIN_FORMAT 2 format_tail)
list(GET XBOARD_PLUGIN_FORMAT 3 format_version)
file(WRITE ${DEB_STAGE}/vendolino.eng
  "${plugin_word} ${format_head}${format_tail} ${format_version}\nvendolino\nchess,fischerandom\n")
install(FILES ${DEB_STAGE}/vendolino.eng DESTINATION usr/share/games/plugins/xboard)
install(FILES packaging/vendolino.png DESTINATION usr/share/games/plugins/logos)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vendolino)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The Debian revision: the package's own changes beside the engine's
# version (packaging/changelog names the same).
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_PACKAGING_INSTALL_PREFIX /)
set(CPACK_PACKAGE_CONTACT "the vendolino developers <vendolino@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "chess engine for xboard and UCI interfaces")
# The long description after the summary line (cpack indents it).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "vendolino is a chess engine without a window of its own. It plays through
any interface that speaks the xboard (WinBoard) protocol or the UCI
protocol, such as xboard, PyChess or gnome-chess. It thinks on the
opponent's time, analyses, plays at a chosen strength, takes its first
moves from a Polyglot opening book and probes Syzygy endgame tablebases.
Started by hand it offers an interactive console.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS gnuchess-book)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xboard | pychess | gnome-chess")
set(CPACK_DEBIAN_PACKAGE_PROVIDES chess-engine)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
