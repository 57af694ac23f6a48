# Installing the game as a desktop application, and its Debian package.
