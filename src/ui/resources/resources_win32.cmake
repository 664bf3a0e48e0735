# The resources of the Windows programs (kestrum.exe and the window tests):
# the icon (kestrum.ico, made by make_icon.py), the JPEG logo, found by its
# file name, the manifest and the version. Each program that
# links the windows compiles them, since a static library would drop an
# object that no symbol asks for.
# The manifest is the programs' only one: MinGW's gcc would link a default
# one (default-manifest.o) only where it is installed, which Debian's is not.
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/ui/resources/kestrum.rc.in ${CMAKE_CURRENT_BINARY_DIR}/kestrum.rc @ONLY)
# windres names no file it reads to the build: the program is compiled anew
# when one of them changes (the window tests, in another directory, are not).
set(KESTRUM_RESOURCE_FILES halvorwick-logo.jpg kestrum.ico kestrum.manifest)
list(TRANSFORM KESTRUM_RESOURCE_FILES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ui/resources/)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/kestrum.rc PROPERTIES OBJECT_DEPENDS "${KESTRUM_RESOURCE_FILES}")
add_library(kestrum_resources INTERFACE)
target_sources(kestrum_resources INTERFACE ${CMAKE_CURRENT_BINARY_DIR}/kestrum.rc)
