# Precompiled headers: the standard library and the third-party headers nearly every unit includes,
# compiled once per kind of target and reused by every target of that kind.
#
# quillo_add_precompiled_header(<name> LINKS <libraries> HEADERS <headers>)
#
# declares a kind: the object library <name> compiles <headers> with quillo_build_flags and the
# flags of <libraries>. Only system and third-party headers belong in it, never a layer's, so a
# precompiled header gives no layer a header of a layer it does not link.
#
# quillo_use_precompiled_headers(<directory>)
#
# gives every target of ours under <directory> (one that links quillo_build_flags) the precompiled
# header of the largest kind whose libraries it compiles against too; a target for which no kind
# fits has none. A header compiled with flags other than the target's is refused by the compiler,
# so a target whose libraries bring compile flags of their own (pkg-config's -pthread, say)
# compiles its kind's headers itself.
# CMAKE_DISABLE_PRECOMPILE_HEADERS=ON builds without any.

set_property(GLOBAL PROPERTY QUILLO_PRECOMPILED_HEADERS)

# Clang records the time of every header in its precompiled header and refuses one whose headers
# have other times, as a header from ccache's cache in a new build folder has.
function(_quillo_precompile_headers target)
    target_precompile_headers(${target} PRIVATE ${ARGN})
    target_compile_options(${target} PRIVATE
        "$<$<CXX_COMPILER_ID:Clang>:SHELL:-Xclang -fno-pch-timestamp>")
endfunction()

function(quillo_add_precompiled_header name)
    cmake_parse_arguments(ARG "" "" "LINKS;HEADERS" ${ARGN})
    # CMake precompiles headers only for a target with a source in their language.
    set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// The precompiled header's own unit.\n")
    add_library(${name} OBJECT ${source})
    target_link_libraries(${name} PRIVATE quillo_build_flags ${ARG_LINKS})
    _quillo_precompile_headers(${name} ${ARG_HEADERS})
    set_target_properties(${name} PROPERTIES AUTOMOC OFF QUILLO_PCH_HEADERS "${ARG_HEADERS}")
    set_property(GLOBAL APPEND PROPERTY QUILLO_PRECOMPILED_HEADERS ${name})
endfunction()

# The libraries <target> compiles against (its own, private ones included, and what they pass on)
# in <libraries>, and the compile definitions and options they bring in <flags>.
function(_quillo_compile_closure target libraries flags)
    set(seen)
    set(found_flags)
    get_target_property(queue ${target} LINK_LIBRARIES)
    while(queue)
        list(POP_FRONT queue library)
        # Generator expressions ($<LINK_ONLY:…> among them, which add nothing to compiling) and
        # the markers of links made from other folders are skipped.
        if(library MATCHES "^(\\$<|::@)" OR library IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${library})
        if(NOT TARGET ${library})
            continue()
        endif()
        get_target_property(aliased ${library} ALIASED_TARGET)
        if(aliased)
            list(APPEND queue ${aliased})
            continue()
        endif()
        foreach(property IN ITEMS INTERFACE_COMPILE_DEFINITIONS INTERFACE_COMPILE_OPTIONS)
            get_target_property(values ${library} ${property})
            if(values)
                list(APPEND found_flags ${values})
            endif()
        endforeach()
        get_target_property(next ${library} INTERFACE_LINK_LIBRARIES)
        if(next)
            list(APPEND queue ${next})
        endif()
    endwhile()
    # Qt's QT_<MODULE>_LIB definitions are read only by QtTest's headers.
    list(FILTER found_flags EXCLUDE REGEX "^QT_[A-Z_]+_LIB$")
    list(REMOVE_DUPLICATES found_flags)
    set(${libraries} ${seen} PARENT_SCOPE)
    set(${flags} ${found_flags} PARENT_SCOPE)
endfunction()

function(_quillo_precompile_target target)
    _quillo_compile_closure(${target} libraries flags)
    get_property(kinds GLOBAL PROPERTY QUILLO_PRECOMPILED_HEADERS)
    set(chosen)
    set(chosen_count -1)
    foreach(kind IN LISTS kinds)
        _quillo_compile_closure(${kind} links ignored)
        set(missing ${links})
        list(REMOVE_ITEM missing ${libraries})
        list(LENGTH links count)
        if(NOT missing AND count GREATER chosen_count)
            set(chosen ${kind})
            set(chosen_count ${count})
        endif()
    endforeach()
    if(NOT chosen)
        return()
    endif()
    _quillo_compile_closure(${chosen} ignored kind_flags)
    set(extra_flags ${flags})
    if(kind_flags)
        list(REMOVE_ITEM extra_flags ${kind_flags})
    endif()
    if(extra_flags)
        get_target_property(headers ${chosen} QUILLO_PCH_HEADERS)
        _quillo_precompile_headers(${target} ${headers})
    else()
        target_precompile_headers(${target} REUSE_FROM ${chosen})
    endif()
endfunction()

function(quillo_use_precompiled_headers directory)
    get_property(kinds GLOBAL PROPERTY QUILLO_PRECOMPILED_HEADERS)
    get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        get_target_property(links ${target} LINK_LIBRARIES)
        if(type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$"
                AND "quillo_build_flags" IN_LIST links AND NOT target IN_LIST kinds)
            _quillo_precompile_target(${target})
        endif()
    endforeach()
    get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        quillo_use_precompiled_headers(${subdirectory})
    endforeach()
endfunction()
