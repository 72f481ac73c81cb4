include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(PEMBAKE_CONFIG_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/pembake")

install(TARGETS pembake EXPORT pembakeTargets RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${PROJECT_SOURCE_DIR}/docs/pembake.1" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(EXPORT pembakeTargets NAMESPACE pembake:: DESTINATION "${PEMBAKE_CONFIG_DIR}")

configure_package_config_file(
    "${PROJECT_SOURCE_DIR}/cmake/pembakeConfig.cmake.in"
    "${PROJECT_BINARY_DIR}/pembakeConfig.cmake"
    INSTALL_DESTINATION "${PEMBAKE_CONFIG_DIR}")
# The package holds a build tool, not a library, so a consumer built for another
# architecture (a cross build) can still use it.
write_basic_package_version_file(
    "${PROJECT_BINARY_DIR}/pembakeConfigVersion.cmake"
    COMPATIBILITY SameMajorVersion
    ARCH_INDEPENDENT)
install(FILES
    "${PROJECT_BINARY_DIR}/pembakeConfig.cmake"
    "${PROJECT_BINARY_DIR}/pembakeConfigVersion.cmake"
    "${PROJECT_SOURCE_DIR}/cmake/PembakeAddHeader.cmake"
    DESTINATION "${PEMBAKE_CONFIG_DIR}")
