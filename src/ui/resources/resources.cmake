# Pictures compiled into the windows library.
