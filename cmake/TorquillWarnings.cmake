# Warnings for the project's own targets: everything on, every warning an error.
function(torquill_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# Source files of one layer, found by folder so that new files need no list edits.
function(torquill_glob out)
    file(GLOB_RECURSE files CONFIGURE_DEPENDS ${ARGN})
    set(${out} ${files} PARENT_SCOPE)
endfunction()
