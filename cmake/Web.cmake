# The browser build: configured by scripts/web-build.sh with emcmake against the library
# prefix that scripts/web-prefix.sh builds (SDL2, SDL2_ttf with freetype, Box2D, fmt).
if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "QM_WEB builds with emscripten: run scripts/web-build.sh")
endif()

# Exceptions are off by default in emscripten; wasm's own are the fastest kind.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
# Whole-program optimisation buys about a tenth of the simulation's time.
add_compile_options(-flto)
add_link_options(-flto)

find_package(SDL2 REQUIRED)
find_package(Freetype REQUIRED)
find_package(SDL2_ttf REQUIRED)
# The static builds name their targets NAME-static.
foreach(lib SDL2 SDL2_ttf)
  if(NOT TARGET ${lib}::${lib} AND TARGET ${lib}::${lib}-static)
    add_library(${lib}::${lib} INTERFACE IMPORTED)
    set_target_properties(${lib}::${lib} PROPERTIES INTERFACE_LINK_LIBRARIES ${lib}::${lib}-static)
  endif()
endforeach()
# emscripten carries an old SDL of its own; the prefix's headers must come first.
include_directories(BEFORE SYSTEM ${SDL2_INCLUDE_DIR})

# What lays the screen out and reports it runs when the screen changes, not every frame:
# small beats fast there, and the page downloads every byte.
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/front/ScreenPlan.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/front/LayoutReport.cpp PROPERTIES COMPILE_OPTIONS -Os)

function(qm_web_targets)
  set(web ${CMAKE_CURRENT_SOURCE_DIR}/web)

  # The browser's save store, over IndexedDB through web/store-lib.js.
  qm_sources(WEB_STORE_SOURCES platform/web)
  add_library(qm_web_store STATIC ${WEB_STORE_SOURCES})
  target_link_libraries(qm_web_store PUBLIC qm_platform PRIVATE nlohmann_json::nlohmann_json qm_warnings)
  target_link_options(qm_web_store INTERFACE "--js-library=${web}/store-lib.js")
  set_property(TARGET qm_web_store APPEND PROPERTY INTERFACE_LINK_DEPENDS ${web}/store-lib.js)

  set(common -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432)

  # Headless under node: the same runs and dumps as the native --headless and --script.
  add_executable(quellmark_node app/web/NodeMain.cpp)
  target_link_libraries(quellmark_node PRIVATE qm_run qm_warnings)
  target_compile_definitions(quellmark_node PRIVATE QM_VERSION="${PROJECT_VERSION}")
  target_link_options(quellmark_node PRIVATE ${common} -sENVIRONMENT=node -sNODERAWFS=1
    -sEXIT_RUNTIME=1)

  # The page: one frame per animation frame, the save in IndexedDB.
  add_executable(quellmark_page app/web/WebMain.cpp)
  set_target_properties(quellmark_page PROPERTIES OUTPUT_NAME quellmark)
  target_link_libraries(quellmark_page PRIVATE qm_front qm_web_store qm_warnings)
  target_link_options(quellmark_page PRIVATE ${common} -sENVIRONMENT=web -sMODULARIZE=1
    -sEXPORT_NAME=createQuellmark -sEXIT_RUNTIME=0
    "-sEXPORTED_FUNCTIONS=[_main,_qm_web_save,_qm_web_dump,_qm_web_button,_qm_web_layout,_qm_web_set_safe_area,_qm_web_page_hidden,_qm_web_offer_code,_qm_web_save_note,_qm_web_frame_work,_qm_web_export_save,_qm_web_restart,_qm_web_text,_qm_web_language,_free]"
    "-sEXPORTED_RUNTIME_METHODS=[FS,UTF8ToString,ccall]" "--js-library=${web}/page-lib.js")
  set_property(TARGET quellmark_page APPEND PROPERTY LINK_DEPENDS ${web}/page-lib.js)
endfunction()
