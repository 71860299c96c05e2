// Fixture: a header of the app layer.
#pragma once
