// The application frame.
