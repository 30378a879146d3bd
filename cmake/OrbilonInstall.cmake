# The toolkit-free layers as an installed package: find_package(Orbilon) and
# link Orbilon::core; headers under include/orbilon/<layer>/.
include(CMakePackageConfigHelpers)

set(ORBILON_CORE_LAYERS math draw model scenario)
set(ORBILON_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Orbilon)

foreach(layer ${ORBILON_CORE_LAYERS})
  install(TARGETS orbilon_${layer} EXPORT OrbilonTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/${layer}/
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/orbilon/${layer}
    FILES_MATCHING PATTERN "*.h")
endforeach()
install(TARGETS orbilon_core EXPORT OrbilonTargets)

install(EXPORT OrbilonTargets NAMESPACE Orbilon:: DESTINATION ${ORBILON_PACKAGE_DIR})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/OrbilonConfig.cmake.in
  ${CMAKE_BINARY_DIR}/OrbilonConfig.cmake INSTALL_DESTINATION ${ORBILON_PACKAGE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/OrbilonConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/OrbilonConfig.cmake ${CMAKE_BINARY_DIR}/OrbilonConfigVersion.cmake
  DESTINATION ${ORBILON_PACKAGE_DIR})
