// Empty on purpose: the library around it is the whole framework archive, linked alone.
