# JUCE plumbing shared by every target of the project.
#
# JUCE modules are CMake INTERFACE libraries whose sources compile into each target that links
# them. To keep one copy of each module per program, our own static libraries (the DSP core, the
# editor components) only take the modules' headers and configuration through
# orvane_use_juce_headers(); the module sources are compiled once, either into the plug-in's shared
# code or, for programs that do not link the plug-in, into a runtime library made with
# orvane_add_juce_runtime().

# Configuration every JUCE module and every file including a JUCE header must agree on.
set(ORVANE_JUCE_CONFIG
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_USE_CURL=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=1
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
    $<IF:$<CONFIG:Debug>,DEBUG=1 _DEBUG=1,NDEBUG=1 _NDEBUG=1>)

# Flags for the project's own sources (not for JUCE's).
set(ORVANE_WARNING_FLAGS -Wall -Wextra -Wno-dangling-pointer)

# Floating-point results are part of the behaviour: never let the compiler contract a*b+c.
set(ORVANE_FP_FLAGS -ffp-contract=off -fno-fast-math)

# Gives a target of our own the include paths and definitions of the named JUCE modules, without
# compiling their sources into it.
function(orvane_use_juce_headers target)
    set(defs ${ORVANE_JUCE_CONFIG} LINUX=1)
    foreach(module IN LISTS ARGN)
        list(APPEND defs JUCE_MODULE_AVAILABLE_${module}=1)
    endforeach()
    get_target_property(module_path juce::juce_core INTERFACE_JUCE_MODULE_PATH)
    target_include_directories(${target} PUBLIC ${module_path})
    target_compile_definitions(${target} PUBLIC ${defs})
    target_compile_features(${target} PUBLIC cxx_std_17)
endfunction()

# Compiles the named JUCE modules once into a static library for programs that do not link the
# plug-in (DSP and editor tests, benchmarks, tools).
function(orvane_add_juce_runtime name)
    add_library(${name} STATIC)
    target_link_libraries(${name}
        PRIVATE ${ARGN}
        PUBLIC juce::juce_recommended_config_flags juce::pkgconfig_JUCE_CURL_LINUX_DEPS)
    target_compile_definitions(${name} PUBLIC ${ORVANE_JUCE_CONFIG})
    target_compile_definitions(${name} INTERFACE
        $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)
    target_include_directories(${name} INTERFACE
        $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
    # The modules stay PRIVATE: a static library passes them on to its users for linking only
    # (their system libraries), never their sources, which would otherwise compile again into
    # every program that links the runtime.
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

# Warning and floating-point flags on a target's own sources.
function(orvane_own_code target)
    target_compile_options(${target} PRIVATE ${ORVANE_WARNING_FLAGS} ${ORVANE_FP_FLAGS})
endfunction()
