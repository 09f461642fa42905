// The in-process virtual controller lands here.
