// Filled in as the folder's code lands.
