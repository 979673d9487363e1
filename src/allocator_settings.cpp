// Settings of the program's allocator (jemalloc), read by it once at start-up.
//
// Transparent huge pages for the allocator's memory: a run faults in hundreds of megabytes on
// up to fifteen threads at once, and with 4 KiB pages the page-table lock and the TLB
// shoot-downs of the kernel took more time than the work (3.3 s of system time on a 3,000
// paragraph PDF run, 0.8 s with huge pages). It costs some resident memory (about 5 % at the
// peak of a 1,000,000 paragraph run). Where the system offers no huge pages, nothing changes.
// The allocator looks this name up.
extern "C" const char* const malloc_conf = "thp:always,metadata_thp:auto";
