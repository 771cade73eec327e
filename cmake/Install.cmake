# What `cmake --install` lays down (freedesktop layout): the programs in bin/ (karolix-cli-report beside
# karolix-cli, which starts it for reports), the bundled data in share/karolix/, the desktop launcher and its icon.

install(TARGETS karolix karolix-cli karolix-cli-report RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Both programs find these beside themselves (see src/store/BundledData.cpp): karolix-cli init, and karolix on its
# first start without a directory. The world set brings its pictures/ folder.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/world ${PROJECT_SOURCE_DIR}/data/sample
        DESTINATION ${CMAKE_INSTALL_DATADIR}/karolix)
install(FILES ${PROJECT_SOURCE_DIR}/data/wmi/NOTICE DESTINATION ${CMAKE_INSTALL_DATADIR}/karolix/world)

install(FILES ${PROJECT_SOURCE_DIR}/data/desktop/karolix.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The icon is drawn from the header picture at build time, so no binary art is kept twice.
set(KAROLIX_ICON_SIZES 48 64 128 256)
add_executable(karolix-make-icon ${PROJECT_SOURCE_DIR}/tools/make-icon/main.cpp)
target_link_libraries(karolix-make-icon PRIVATE Qt6::Gui)
set(KAROLIX_ICON_DIR ${CMAKE_BINARY_DIR}/icons/hicolor)
set(KAROLIX_ICONS)
foreach(size IN LISTS KAROLIX_ICON_SIZES)
    list(APPEND KAROLIX_ICONS ${KAROLIX_ICON_DIR}/${size}x${size}/apps/karolix.png)
endforeach()
add_custom_command(OUTPUT ${KAROLIX_ICONS}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
            $<TARGET_FILE:karolix-make-icon> ${PROJECT_SOURCE_DIR}/data/sample/header.jpg ${KAROLIX_ICON_DIR}
            ${KAROLIX_ICON_SIZES}
    DEPENDS karolix-make-icon ${PROJECT_SOURCE_DIR}/data/sample/header.jpg
    COMMENT "Drawing the launcher icon from the header picture")
add_custom_target(karolix-icon ALL DEPENDS ${KAROLIX_ICONS})
install(DIRECTORY ${KAROLIX_ICON_DIR} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
