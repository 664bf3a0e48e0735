# The resources of the Windows programs (kestrum.exe and the window tests):
# the icon (kestrum.ico, made by make_icon.py), the JPEG logo, found by its
# file name, and the version. Each program that
# links the windows compiles them, since a static library would drop an
# object that no symbol asks for.
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/ui/resources/kestrum.rc.in ${CMAKE_CURRENT_BINARY_DIR}/kestrum.rc @ONLY)
add_library(kestrum_resources INTERFACE)
target_sources(kestrum_resources INTERFACE ${CMAKE_CURRENT_BINARY_DIR}/kestrum.rc)
