# Warnings for the project's own targets: everything on; with TORQUILL_WERROR (the test command
# and CI) every warning is an error. A user's or packager's build leaves it off, so a newer
# compiler's new warning cannot stop it.
option(TORQUILL_WERROR "Treat warnings as errors" OFF)

function(torquill_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    if(TORQUILL_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# Source files of one layer, found by folder so that new files need no list edits.
function(torquill_glob out)
    file(GLOB_RECURSE files CONFIGURE_DEPENDS ${ARGN})
    set(${out} ${files} PARENT_SCOPE)
endfunction()
