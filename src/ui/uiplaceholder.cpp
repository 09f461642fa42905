// Qt user interface.
