# The toolkit-free layers as an installed package: find_package(Orbilon) and
# link Orbilon::core; headers under include/orbilon/<layer>/.
include(CMakePackageConfigHelpers)

set(ORBILON_CORE_LAYERS math draw model scenario)
set(ORBILON_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Orbilon)

# The library's interface: what a program needs to build a world, add bodies
# and agents, step, read the state, save and restore it, and draw it through
# a painter. Every other header (the contact pipeline, the solver's storage,
# the broad phase, text helpers) is internal and is not installed.
set(ORBILON_PUBLIC_HEADERS
  math/Vector2.h
  draw/Colour.h draw/Drawable.h draw/Painter.h draw/RecordingPainter.h draw/ShapeGeometry.h
  model/Body.h model/BorderBody.h model/CapsuleBody.h model/DiscBody.h model/EyeBody.h
  model/ModelConstants.h model/SimulationWorld.h model/StateBuffer.h model/World.h
  scenario/Agent.h scenario/ClassicRandom.h scenario/Controller.h scenario/ExternalController.h
  scenario/CtrnnController.h scenario/FileFormatError.h scenario/Lesion.h
  scenario/LinearController.h scenario/OrbilonWorld.h scenario/ParametricController.h
  scenario/RandomWalkController.h scenario/SceneFile.h)

foreach(layer ${ORBILON_CORE_LAYERS})
  install(TARGETS orbilon_${layer} EXPORT OrbilonTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
endforeach()
foreach(header ${ORBILON_PUBLIC_HEADERS})
  get_filename_component(folder ${header} DIRECTORY)
  install(FILES ${CMAKE_SOURCE_DIR}/${header}
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/orbilon/${folder})
endforeach()
# The list for the test that checks what an install holds.
string(REPLACE ";" "\n" ORBILON_PUBLIC_HEADER_LINES "${ORBILON_PUBLIC_HEADERS}")
file(WRITE ${CMAKE_BINARY_DIR}/public-headers.txt "${ORBILON_PUBLIC_HEADER_LINES}\n")
install(TARGETS orbilon_core EXPORT OrbilonTargets)

install(EXPORT OrbilonTargets NAMESPACE Orbilon:: DESTINATION ${ORBILON_PACKAGE_DIR})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/OrbilonConfig.cmake.in
  ${CMAKE_BINARY_DIR}/OrbilonConfig.cmake INSTALL_DESTINATION ${ORBILON_PACKAGE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/OrbilonConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/OrbilonConfig.cmake ${CMAKE_BINARY_DIR}/OrbilonConfigVersion.cmake
  DESTINATION ${ORBILON_PACKAGE_DIR})
