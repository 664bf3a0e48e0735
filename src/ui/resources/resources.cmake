# Pictures compiled into the Qt control layer. The files are made by
# make_images.py beside this file and kept in the tree, so the build needs no
# image tools. They are found at ":/<file name>".
qt_add_resources(kestrum_toolkit "ui_images"
  PREFIX "/"
  BASE ${CMAKE_CURRENT_SOURCE_DIR}/ui/resources
  FILES
    ${CMAKE_CURRENT_SOURCE_DIR}/ui/resources/halvorwick-logo.jpg
    ${CMAKE_CURRENT_SOURCE_DIR}/ui/resources/kestrum-16.png
    ${CMAKE_CURRENT_SOURCE_DIR}/ui/resources/kestrum-32.png)
