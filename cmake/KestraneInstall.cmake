# Install rules of the library (included from the top-level CMakeLists.txt).
include(CMakePackageConfigHelpers)

set(KESTRANE_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Kestrane)

install(TARGETS kestrane EXPORT KestraneTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

install(EXPORT KestraneTargets NAMESPACE Kestrane:: DESTINATION ${KESTRANE_CMAKE_PACKAGE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/KestraneConfig.cmake.in
  ${PROJECT_BINARY_DIR}/KestraneConfig.cmake
  INSTALL_DESTINATION ${KESTRANE_CMAKE_PACKAGE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/KestraneConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/KestraneConfig.cmake ${PROJECT_BINARY_DIR}/KestraneConfigVersion.cmake
  DESTINATION ${KESTRANE_CMAKE_PACKAGE_DIR})

# kestrane.pc is written when installing, so that it names the prefix actually installed into
# (cmake --install --prefix may differ from CMAKE_INSTALL_PREFIX at configure time).
install(CODE "
  set(KESTRANE_PC_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
  set(KESTRANE_PC_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
  set(KESTRANE_PC_VERSION \"${PROJECT_VERSION}\")
  include(\"${CMAKE_CURRENT_LIST_DIR}/KestranePkgConfig.cmake\")
  kestrane_write_pkgconfig(\"${CMAKE_CURRENT_LIST_DIR}/kestrane.pc.in\" \"${PROJECT_BINARY_DIR}/kestrane.pc\")
")
install(FILES ${PROJECT_BINARY_DIR}/kestrane.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
