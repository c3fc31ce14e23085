// Holds the precompiled Qt headers that the other targets reuse (cmake/Pch.cmake).
