# The programs' memory allocator. A conversion makes millions of small allocations (values,
# lookups, the rows it appends); glibc's malloc spends an eighth of a billing run on them,
# mimalloc (Debian package libmimalloc-dev) a third of that, at the same peak memory. It
# replaces malloc for the whole process when the program links its shared library; the
# libraries and the tests stay on the platform's allocator, and sanitizer builds keep
# theirs (AddressSanitizer must see every allocation).
option(KELMORA_MIMALLOC "Link the programs against mimalloc where it is installed" ON)

set(KELMORA_ALLOCATOR_TARGET "")
if(KELMORA_MIMALLOC AND NOT KELMORA_SANITIZE AND NOT WIN32)
    find_package(mimalloc 2 CONFIG QUIET)
    if(TARGET mimalloc)
        set(KELMORA_ALLOCATOR_TARGET mimalloc)
        message(STATUS "Speicherverwaltung der Programme: mimalloc ${mimalloc_VERSION}")
    else()
        message(STATUS "mimalloc nicht gefunden (Paket libmimalloc-dev): die Programme nutzen malloc der C-Bibliothek")
    endif()
endif()

# Links a program against the chosen allocator. --no-as-needed, for this library only: the
# program calls none of mimalloc's own functions, and a linker that drops unreferenced
# libraries would drop it.
function(kelmora_use_allocator target)
    if(KELMORA_ALLOCATOR_TARGET)
        target_link_libraries(${target} PRIVATE "-Wl,--push-state,--no-as-needed"
                              ${KELMORA_ALLOCATOR_TARGET} "-Wl,--pop-state")
    endif()
endfunction()
