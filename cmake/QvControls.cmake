# The component control plug-ins: qv_add_control builds one, and the machine root of the
# registry lists every control of controls/ under its categories on the components toolbar.

# The categories of the components toolbar by name, and their keys: "Bar" keeps the control's
# own button on the bar beside its drop-down entries.
set(QV_CATEGORY_Inputs A53071BB-D4FC-4AE0-9D89-F24513B439B0)
set(QV_CATEGORY_Outputs E94930C0-DE9B-45FE-BC4A-7EC2492037EC)
set(QV_CATEGORY_Displays F25547AC-18ED-470A-853A-11A788836F7F)
set(QV_CATEGORY_Communication FC4FF56F-9042-4F7F-9FAB-86B784C18927)
set(QV_CATEGORY_Networking 6455463C-E3CE-41B1-9061-17DA7FA79DD7)
set(QV_CATEGORY_Wireless 7CF0230A-9F2D-49FD-94B7-47D040946D57)
set(QV_CATEGORY_Storage C3D4CE61-B72E-436F-965C-2445D519BE56)
set(QV_CATEGORY_Industrial 626C3C0F-33B8-49F0-9E36-DC265D76FDFE)
set(QV_CATEGORY_Miscellaneous FD23B93D-A323-49BE-8645-6A93C45D9F26)
set(QV_CATEGORY_Bar 234BB181-1977-4DA8-A6A1-9861B5F4587C)
# Every installed component.
set(QV_COMPONENTS_TOP 9909C0B1-108C-49DB-A5D3-EB35684903D6)

# qv_add_control(<Name> CLASS <class id> CATEGORY <category>... [LIBS lib...]
#                [DESCRIPTION text] [LAMP_PICTURES]): the component control plug-in
# build/bin/QV5_AVR_<Name>.so of the calling folder, found by convention:
#   <Name>.cpp            the control and its module definition (the plug-in's own source)
#   *.cpp                 the rest: the static library qv_<name>_logic on the framework and
#                         the drawing layer (LIBS joins them)
#   ui/*.cpp              its pages: the static library qv_<name>_ui on the page kit
#   ui/<Name>Pages.cpp    the window classes of the module definition's pages
#   code/*                its code files, beside the plug-in
#   pictures/*            its pictures (the toolbox picture *.bmp, any other), beside the plug-in
#   pictures/Make*.cpp    a program that draws its pictures into build/bin/QV5_AVR_<Name>/
#                         (LAMP_PICTURES: the lamp pictures instead)
# and tests/controls/<name>/ (its tests, and ui/ its page tests), which qv_control_tests turns
# into test programs. The class id and the categories (names of the list above) go into the
# machine root. Built with hidden visibility: only the entry points are seen by the host.
#
# qv_add_control(<Name> SOURCES src... [LIBS lib...] [DESCRIPTION text]): a test plug-in
# from the sources given, with entry points of its own, left off the components toolbar.
function(qv_add_control name)
    cmake_parse_arguments(C "LAMP_PICTURES" "DESCRIPTION;CLASS" "SOURCES;LIBS;CATEGORY" ${ARGN})
    set(target QV5_AVR_${name})
    if(NOT C_DESCRIPTION)
        set(C_DESCRIPTION "${target} component control")
    endif()
    if(C_SOURCES)
        qv_control_plugin(${name} "${C_DESCRIPTION}" ${C_SOURCES})
        target_link_libraries(${target} PRIVATE ${C_LIBS})
        qv_register_control(${name} "${C_CLASS}" "${C_CATEGORY}")
        return()
    endif()

    string(TOLOWER ${name} lower)
    set(dir ${CMAKE_CURRENT_SOURCE_DIR})
    set(libs "")
    file(GLOB logic CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(REMOVE_ITEM logic ${dir}/${name}.cpp)
    if(logic)
        add_library(qv_${lower}_logic STATIC ${logic})
        set_target_properties(qv_${lower}_logic PROPERTIES CXX_VISIBILITY_PRESET hidden)
        target_include_directories(qv_${lower}_logic PUBLIC ${PROJECT_SOURCE_DIR})
        target_link_libraries(qv_${lower}_logic PUBLIC qv_framework qv_gfx ${C_LIBS})
        list(APPEND libs qv_${lower}_logic)
    else()
        list(APPEND libs qv_framework qv_gfx ${C_LIBS})
    endif()
    file(GLOB pages CONFIGURE_DEPENDS ${dir}/ui/*.cpp)
    # ui/<Name>Pages.cpp names the module's page classes: the plug-in's own.
    set(pagelist "")
    if(EXISTS ${dir}/ui/${name}Pages.cpp)
        set(pagelist ${dir}/ui/${name}Pages.cpp)
        list(REMOVE_ITEM pages ${pagelist})
    endif()
    if(pages)
        add_library(qv_${lower}_ui STATIC ${pages})
        set_target_properties(qv_${lower}_ui PROPERTIES CXX_VISIBILITY_PRESET hidden)
        target_include_directories(qv_${lower}_ui PUBLIC ${PROJECT_SOURCE_DIR})
        target_link_libraries(qv_${lower}_ui PUBLIC ${libs} qv_framework_ui)
        list(APPEND libs qv_${lower}_ui)
    endif()
    qv_control_plugin(${name} "${C_DESCRIPTION}" ${dir}/${name}.cpp ${pagelist} $<TARGET_OBJECTS:qv_control_entry>)
    target_link_libraries(${target} PRIVATE ${libs})

    # The code files and pictures beside the plug-in, as the host looks for them there.
    file(GLOB code CONFIGURE_DEPENDS ${dir}/code/*)
    file(GLOB pictures CONFIGURE_DEPENDS ${dir}/pictures/*)
    list(FILTER pictures EXCLUDE REGEX "\\.(cpp|h)$")
    # Templates (*.in) are the build's: the folder gets what is made of them.
    list(FILTER code EXCLUDE REGEX "\\.in$")
    foreach(file ${code} ${pictures})
        if(IS_DIRECTORY ${file})
            continue()
        endif()
        get_filename_component(leaf ${file} NAME)
        configure_file(${file} ${QV_BIN_DIR}/${leaf} COPYONLY)
    endforeach()
    file(GLOB painters CONFIGURE_DEPENDS ${dir}/pictures/Make*.cpp)
    if(painters)
        set(folder ${QV_BIN_DIR}/${target})
        set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}-pictures.stamp)
        add_executable(qv_make_${lower}_pictures ${painters})
        target_link_libraries(qv_make_${lower}_pictures PRIVATE ${libs})
        qv_build_tool(qv_make_${lower}_pictures)
        add_custom_command(OUTPUT ${stamp}
            COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:qv_make_${lower}_pictures> ${folder}
            COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
            DEPENDS qv_make_${lower}_pictures
            COMMENT "Drawing the pictures of ${target}")
        add_custom_target(qv_${lower}_pictures ALL DEPENDS ${stamp})
        add_dependencies(${target} qv_${lower}_pictures)
    elseif(C_LAMP_PICTURES)
        qv_lamp_pictures_for(${name})
    endif()
    qv_register_control(${name} "${C_CLASS}" "${C_CATEGORY}")
    # Its help page in the program folder's help/, made from the control and its help.txt.
    if(C_CLASS AND EXISTS ${dir}/help.txt)
        set(page ${QV_BIN_DIR}/help/${target}.html)
        add_custom_command(OUTPUT ${page}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${QV_BIN_DIR}/help
            COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
                $<TARGET_FILE:qv_make_control_help> $<TARGET_FILE:${target}> ${C_CLASS} ${dir}/help.txt ${page}
            DEPENDS qv_make_control_help ${target} ${dir}/help.txt ${code}
            COMMENT "Writing the help page of ${target}")
        add_custom_target(qv_${lower}_help ALL DEPENDS ${page})
    endif()
    # Its tests, once the test programs can be declared (qv_control_tests).
    # A control of controls/<name>/ has its tests in tests/controls/<name>/, any other in test/.
    string(REPLACE "${PROJECT_SOURCE_DIR}/" "" relative ${dir})
    set(tests ${PROJECT_SOURCE_DIR}/tests/${relative})
    if(NOT relative MATCHES "^controls/")
        set(tests ${dir}/test)
    endif()
    if(IS_DIRECTORY ${tests})
        set_property(GLOBAL APPEND PROPERTY QV_CONTROL_TESTS "${name}|${lower}|${tests}")
    endif()
endfunction()

# qv_add_control_folders(<folder>): every folder of it with a CMakeLists.txt (a control's, by
# qv_add_control), the framework's left to its own call.
function(qv_add_control_folders folder)
    file(GLOB dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${folder}/*)
    foreach(dir ${dirs})
        if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/CMakeLists.txt AND NOT dir STREQUAL "${PROJECT_SOURCE_DIR}/controls/framework")
            add_subdirectory(${dir})
        endif()
    endforeach()
endfunction()

function(qv_control_plugin name description)
    set(target QV5_AVR_${name})
    add_library(${target} MODULE ${ARGN})
    set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${target}
        LIBRARY_OUTPUT_DIRECTORY ${QV_BIN_DIR} CXX_VISIBILITY_PRESET hidden C_VISIBILITY_PRESET hidden)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
    qv_embed_version(${target} DESCRIPTION "${description}")
endfunction()

# qv_control_tests(): for every control of qv_add_control with a test folder, the test
# program test_<name> of its folder's sources (on controltest::ControlFixture, the C through
# the chip rig controlcode::ChipRun), test_<name>_ui of its ui/ folder (one page test each on
# pagetest::PageFrameFixture, under a display of its own), and its program/ folder's tests in
# the running program joined to test_app. Called by tests/ once the test helpers are declared.
function(qv_control_tests)
    get_property(controls GLOBAL PROPERTY QV_CONTROL_TESTS)
    foreach(entry ${controls})
        string(REPLACE "|" ";" entry ${entry})
        list(GET entry 0 name)
        list(GET entry 1 lower)
        list(GET entry 2 dir)
        set(logic qv_framework)
        if(TARGET qv_${lower}_logic)
            set(logic qv_${lower}_logic)
        endif()
        file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
        if(sources)
            qv_add_test(test_${lower} DIRS ${dir} LIBS ${logic} qv_document qv_gfx qv_controlcode)
            add_dependencies(test_${lower} QV5_AVR_${name} qv_imagecontrol)
        endif()
        # program/: its tests in the running program (suites named *ControlProgramTest, on
        # tests/app/ControlProgramFixture.h), compiled into test_app and run by test_app_controls.
        file(GLOB program CONFIGURE_DEPENDS ${dir}/program/*.cpp)
        if(program AND TARGET test_app)
            target_sources(test_app PRIVATE ${program})
        endif()
        file(GLOB pages CONFIGURE_DEPENDS ${dir}/ui/*.cpp)
        if(pages AND TARGET qv_${lower}_ui)
            qv_add_test(test_${lower}_ui DIRS ${dir}/ui LIBS qv_${lower}_ui qv_document qv_platform_ui)
            target_sources(test_${lower}_ui PRIVATE ${PROJECT_SOURCE_DIR}/tests/ui/UiTestSupport.cpp)
            target_precompile_headers(test_${lower}_ui PRIVATE ${PROJECT_SOURCE_DIR}/platform/ui/WxPch.h)
            add_dependencies(test_${lower}_ui QV5_AVR_${name} qv_imagecontrol)
            qv_own_display(test_${lower}_ui)
        endif()
    endforeach()
endfunction()

# Notes the control for the machine root (a control of controls/) or as a test plug-in.
function(qv_register_control name class categories)
    string(FIND "${CMAKE_CURRENT_SOURCE_DIR}/" "${PROJECT_SOURCE_DIR}/controls/" at)
    if(NOT at EQUAL 0)
        set_property(GLOBAL APPEND PROPERTY QV_TEST_CONTROLS ${name})
        return()
    endif()
    string(LENGTH "${class}" length)
    if(NOT length EQUAL 36 OR NOT class MATCHES "^[0-9A-Fa-f]+-[0-9A-Fa-f]+-[0-9A-Fa-f]+-[0-9A-Fa-f]+-[0-9A-Fa-f]+$")
        message(FATAL_ERROR "qv_add_control(${name}): CLASS <class id> missing or no class id: '${class}'")
    endif()
    if(NOT categories)
        message(FATAL_ERROR "qv_add_control(${name}): a shipped control names its CATEGORY")
    endif()
    foreach(category ${categories})
        if(NOT DEFINED QV_CATEGORY_${category})
            message(FATAL_ERROR "qv_add_control(${name}): no category '${category}'")
        endif()
    endforeach()
    string(TOUPPER ${class} class)
    set_property(GLOBAL APPEND PROPERTY QV_SHIPPED_CONTROLS ${name})
    set_property(GLOBAL PROPERTY QV_CONTROL_CLASS_${name} ${class})
    set_property(GLOBAL PROPERTY QV_CONTROL_CATEGORIES_${name} ${categories})
endfunction()

# qv_machine_template(<out var> <installer's file>): the template of the machine root: the
# installer's values followed by the component categories of every shipped control, in
# build/machine/machine.reg (written only when it changes).
function(qv_machine_template out base)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${base})
    file(READ ${base} text)
    get_property(controls GLOBAL PROPERTY QV_SHIPPED_CONTROLS)
    string(APPEND text "\n; The component controls of the program folder, each under its categories.\n")
    set(keys "")
    foreach(name ${controls})
        get_property(class GLOBAL PROPERTY QV_CONTROL_CLASS_${name})
        get_property(categories GLOBAL PROPERTY QV_CONTROL_CATEGORIES_${name})
        string(APPEND values_${QV_COMPONENTS_TOP} "\"{${class}}\"=\"\"\n")
        foreach(category ${categories})
            set(key ${QV_CATEGORY_${category}})
            list(APPEND keys ${key})
            string(APPEND values_${key} "\"{${class}}\"=\"\"\n")
        endforeach()
    endforeach()
    list(REMOVE_DUPLICATES keys)
    foreach(key ${QV_COMPONENTS_TOP} ${keys})
        string(APPEND text "[Software\\Vantrelco\\QuorVaneV5_AVR\\Components\\{${key}}]\n${values_${key}}")
    endforeach()
    set(file ${CMAKE_BINARY_DIR}/machine/machine.reg)
    set(old "")
    if(EXISTS ${file})
        file(READ ${file} old)
    endif()
    if(NOT old STREQUAL text)
        file(WRITE ${file} "${text}")
    endif()
    set(${out} ${file} PARENT_SCOPE)
endfunction()

# The test plug-ins of the program folder, one a line, in tests-bin/test-controls.txt: a test
# tells them from the shipped controls.
function(qv_write_test_controls)
    get_property(names GLOBAL PROPERTY QV_TEST_CONTROLS)
    list(REMOVE_DUPLICATES names)
    string(REPLACE ";" "\n" text "${names}")
    file(WRITE ${CMAKE_BINARY_DIR}/tests-bin/test-controls.txt "${text}\n")
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL qv_write_test_controls)
