# The Debian package, built with CPack from whatever the install rules carry:
#   cpack --config <build>/CPackConfig.cmake      gives nimbrel_<version>_<arch>.deb
# Build it from a Release tree without the sanitizers, or the package depends on
# their run-time libraries too.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nimbrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Nimbrel team")
set(CPACK_PACKAGE_CONTACT "Nimbrel team <nimbrel@example.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "analog S-meter for a receiver's CI-V CAT port")
set(CPACK_PACKAGE_DESCRIPTION
    "Nimbrel shows the signal level of a receiver as an analog S-meter: a small
always-on-top window whose needle follows the level that it polls over the CI-V
CAT serial port of the receiver's control program. It docks onto that program's
window, follows it and minimizes with it. nimbrel-sim, a stand-in receiver on a
pty, is included for trying it out.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Nimbrel team <nimbrel@example.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps names the libraries the programs link; libqt6gui6 among them
# also carries the X11 platform plugin that Qt loads at run time. The faces are
# drawn with DejaVu Sans; the setup dialog takes Liberation Sans where it is
# installed (its captions fit their controls in it), else a smaller size.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The publisher's MQTT client is loaded at run time, so dpkg-shlibdeps cannot see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libmosquitto1")
# socat makes the pty pair of the Wine bridge (nimbrel-cat), for a receiver
# program run under Wine.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core, fonts-liberation2, socat")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "wine")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/")

include(CPack)
