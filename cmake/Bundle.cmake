# The plug-in bundle: the product as a loadable module with its own copy of the framework,
# exporting only its two entry points, in the component bundle layout
#   <build>/Components/Morlin Multi.component/Contents/{Info.plist, MacOS/Morlin Multi,
#   Resources/Morlin Multi data/} (the data folder holds the manual typeset at build time)
# Target: MorlinMultiComponent; its folder is MORLIN_MULTI_BUNDLE_DIR.

set(BUNDLE_EXECUTABLE "Morlin Multi")
set(BUNDLE_VERSION_TEXT "2.32")
# The component version of "2.32": 2 << 16 | 3 << 8 | 2.
set(BUNDLE_VERSION 131842)
set(MORLIN_MULTI_BUNDLE_DIR "${CMAKE_BINARY_DIR}/Components/${BUNDLE_EXECUTABLE}.component")
set(_contents "${MORLIN_MULTI_BUNDLE_DIR}/Contents")

# Every area is linked whole; the module's own source only gives the target a file.
set(_module_source "${CMAKE_BINARY_DIR}/generated/MorlinMultiComponent.cpp")
file(WRITE "${_module_source}.in" "// The plug-in's code comes from the framework areas linked whole.\n")
configure_file("${_module_source}.in" "${_module_source}" COPYONLY)
vantry_add_module(MorlinMultiComponent "${_module_source}")
target_link_options(MorlinMultiComponent PRIVATE "-Wl,--version-script=${PROJECT_SOURCE_DIR}/Bundle/exports.map")
set_target_properties(MorlinMultiComponent PROPERTIES
  PREFIX "" SUFFIX "" OUTPUT_NAME "${BUNDLE_EXECUTABLE}"
  LIBRARY_OUTPUT_DIRECTORY "${_contents}/MacOS"
  LINK_DEPENDS "${PROJECT_SOURCE_DIR}/Bundle/exports.map")
configure_file("${PROJECT_SOURCE_DIR}/Bundle/Info.plist.in" "${_contents}/Info.plist" @ONLY)
# The user manual, manual.pdf in the data folder, typeset from its text (Bundle/Manual/) by a
# small tool over cairo's PDF surface.
add_executable(makemanual "${PROJECT_SOURCE_DIR}/Bundle/Manual/MakeManual.cpp")
target_link_libraries(makemanual PRIVATE PkgConfig::PLATFORM_GRAPHICS)
target_compile_options(makemanual PRIVATE ${VANTRY_WARNINGS})
set(_manual_text "${PROJECT_SOURCE_DIR}/Bundle/Manual/manual.txt")
set(_manual "${CMAKE_BINARY_DIR}/generated/manual.pdf")
add_custom_command(OUTPUT "${_manual}"
  COMMAND makemanual "${_manual_text}" "${_manual}"
  DEPENDS makemanual "${_manual_text}"
  VERBATIM)
# The data folder is copied again whenever a file under Bundle/Resources or the manual changes.
file(GLOB_RECURSE _resources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/Bundle/Resources/*")
set(_resources_stamp "${CMAKE_BINARY_DIR}/generated/MorlinMultiResources.stamp")
add_custom_command(OUTPUT "${_resources_stamp}"
  COMMAND ${CMAKE_COMMAND} -E rm -rf "${_contents}/Resources/${BUNDLE_EXECUTABLE} data"
  COMMAND ${CMAKE_COMMAND} -E copy_directory "${PROJECT_SOURCE_DIR}/Bundle/Resources" "${_contents}/Resources"
  COMMAND ${CMAKE_COMMAND} -E copy "${_manual}" "${_contents}/Resources/${BUNDLE_EXECUTABLE} data/manual.pdf"
  COMMAND ${CMAKE_COMMAND} -E rm -f "${_contents}/Resources/${BUNDLE_EXECUTABLE} data/Model/.gitkeep"
    "${_contents}/Resources/${BUNDLE_EXECUTABLE} data/Skins/.gitkeep"
    "${_contents}/Resources/${BUNDLE_EXECUTABLE} data/Presets/.gitkeep"
  COMMAND ${CMAKE_COMMAND} -E touch "${_resources_stamp}"
  DEPENDS ${_resources} "${_manual}"
  VERBATIM)
add_custom_target(MorlinMultiResources DEPENDS "${_resources_stamp}")
add_dependencies(MorlinMultiComponent MorlinMultiResources)
