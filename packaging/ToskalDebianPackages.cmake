# The two Debian packages, made by `cpack -G DEB` in the build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME toskal)
set(CPACK_PACKAGE_VENDOR Toskal)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "Toskal <support@toskal.com>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://toskal.com/")
# The links and the metadata were made for this prefix.
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL application enginesim)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link come from dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)

# The application. Besides its libraries it loads, at run time, the scene's
# modules and the system's fonts for its texts: Nimbus Sans, metric-compatible with
# the Helvetica the scene is laid out for, and a fallback (the icon font is
# compiled in).
# The real engine, toskal-engine, comes from the product's own channels; it is
# recommended, not required, so that the application installs without it.
set(CPACK_DEBIAN_APPLICATION_PACKAGE_NAME toskal)
set(CPACK_DEBIAN_APPLICATION_PACKAGE_SECTION x11)
# The desktop entry's actions go through gapplication where the desktop does
# not activate the application on the session bus itself.
set(CPACK_DEBIAN_APPLICATION_PACKAGE_DEPENDS
    "qml-module-qtquick2, qml-module-qtquick-window2, fonts-urw-base35, fonts-dejavu-core | fonts-liberation2 | fonts-freefont-ttf, libglib2.0-bin")
# The toolkit's own translations give its dialogs (file dialog, message box)
# the user's language.
set(CPACK_DEBIAN_APPLICATION_PACKAGE_RECOMMENDS "toskal-engine, qttranslations5-l10n")
# Under a Wayland session the toolkit talks to the compositor through it.
set(CPACK_DEBIAN_APPLICATION_PACKAGE_SUGGESTS qtwayland5)
# Synopsis on the first line; CPack indents the rest.
set(CPACK_DEBIAN_APPLICATION_DESCRIPTION "control application of the Toskal touch and pen product
Toskal starts and supervises the sensing engine of the Toskal touch and pen
product, which turns finger and stylus contacts on the screen into pointer
input. It shows the engine's state in a small window, a tray icon and
notifications, and passes on the user's commands: automatic, manual or touch
calibration, finger or stylus input, the sensor viewer and the reset of the
calibration. It can start at login.

The engine itself comes in its own package, toskal-engine; the package
toskal-engine-sim holds stand-ins for trials.")

# The stand-ins take the engine's place in the bundle: the engine's package
# installs its programs under the same names, so the two exclude each other,
# and either satisfies what asks for an engine.
set(CPACK_DEBIAN_ENGINESIM_PACKAGE_NAME toskal-engine-sim)
set(CPACK_DEBIAN_ENGINESIM_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_ENGINESIM_PACKAGE_SOURCE toskal)
set(CPACK_DEBIAN_ENGINESIM_PACKAGE_DEPENDS "toskal (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_ENGINESIM_PACKAGE_PROVIDES toskal-engine)
set(CPACK_DEBIAN_ENGINESIM_PACKAGE_CONFLICTS toskal-engine)
set(CPACK_DEBIAN_ENGINESIM_PACKAGE_REPLACES toskal-engine)
set(CPACK_DEBIAN_ENGINESIM_DESCRIPTION "stand-ins for the Toskal sensing engine, for trials
Two small programs that take the place of the Toskal sensing engine and its
command tool beside the Toskal application. They need no sensor: they report
the engine's states, take its commands and can play scenarios (a missing
sensor, a crash, a hang), for demonstrations and trials of the application.

They take the real engine's place and cannot be installed together with the
package toskal-engine.")

include(CPack)
