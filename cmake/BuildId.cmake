# Writes OUT, a header defining TORQUILL_BUILD_ID: ID when given (a packager's), else what git
# says of the source tree SRC ("4a81150c2d", "-dirty" with uncommitted changes), else
# "unknown". The file is only rewritten when the id changed, so a build recompiles nothing
# for an unchanged tree.
if(ID STREQUAL "")
    execute_process(COMMAND git -C "${SRC}" describe --always --dirty --abbrev=10
        OUTPUT_VARIABLE ID ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(failed OR ID STREQUAL "")
        set(ID unknown)
    endif()
endif()
file(WRITE "${OUT}.new" "#define TORQUILL_BUILD_ID \"${ID}\"\n")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
